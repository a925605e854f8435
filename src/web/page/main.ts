// Start-up: load the core, build the window, register the service worker
// that lets the page start again without a network.
import { loadCore } from "./core";
import { MainWindow } from "./main_window";

// A page of another site that frames this one could lay its own controls over
// it; a meta policy cannot say frame-ancestors, so the page checks itself.
function framedByAnotherSite(): boolean {
  if (window.top === window.self) return false;
  try {
    return window.top!.location.origin !== location.origin;
  } catch {
    return true;
  }
}

async function start(): Promise<void> {
  const core = await loadCore();
  const T = core.texts();
  document.title = T.Title;
  if (framedByAnotherSite()) {
    document.getElementById("app")!.textContent = T.WebFramed;
    return;
  }
  const window_ = new MainWindow(core, core.tables(), T);
  document.getElementById("app")!.replaceChildren(window_.element);
  document.body.dataset.ready = "true";
  performance.mark("kestrow-usable");
  if ("serviceWorker" in navigator && location.protocol !== "file:")
    navigator.serviceWorker.register("./sw.js").catch(() => {});
}

void start();
