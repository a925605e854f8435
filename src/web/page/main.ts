// Start-up: load the core, build the window, register the service worker
// that lets the page start again without a network.
import { loadCore } from "./core";
import { MainWindow } from "./main_window";

async function start(): Promise<void> {
  const core = await loadCore();
  const T = core.texts();
  document.title = T.Title;
  const window_ = new MainWindow(core, core.tables(), T);
  document.getElementById("app")!.replaceChildren(window_.element);
  document.body.dataset.ready = "true";
  performance.mark("kestrow-usable");
  if ("serviceWorker" in navigator && location.protocol !== "file:")
    navigator.serviceWorker.register("./sw.js").catch(() => {});
}

void start();
