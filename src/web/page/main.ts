// Start-up: load the core, build the window, register the service worker
// that lets the page start again without a network.
import { loadCore, type Texts } from "./core";
import { el } from "./dom";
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
  if ("serviceWorker" in navigator && location.protocol !== "file:") void keepForOffline(T);
}

// Registers the service worker (its script always from the network), and says
// in one line when a worker of a newer build has taken over: this page's
// script is then not among the files it keeps.
async function keepForOffline(T: Texts): Promise<void> {
  const workers = navigator.serviceWorker;
  const ours = new URL(import.meta.url).pathname.split("/").pop()!;
  workers.addEventListener("controllerchange", async () => {
    const controller = workers.controller;
    if (!controller) return;
    const channel = new MessageChannel();
    const files = new Promise<string[]>((resolve) => { channel.port1.onmessage = (e) => resolve(e.data as string[]); });
    controller.postMessage({ type: "files" }, [channel.port2]);
    if ((await files).includes(`./${ours}`) || document.querySelector(".update-notice")) return;
    const reload = el("button", { type: "button" }, T.WebUpdateReload);
    reload.addEventListener("click", () => location.reload());
    document.body.prepend(el("div", { class: "update-notice", role: "status" }, el("span", {}, T.WebUpdateReady), reload));
  });
  await workers.register("./sw.js", { updateViaCache: "none" }).catch(() => {});
}

void start();
