// Start-up: the start screen in the page's markup is drawn first; the core
// loads meanwhile, the window is built and takes the markup's place; the
// service worker that lets the page start again without a network registers
// once the page has loaded.
import type { Texts } from "./core";
import { coreWasmCopy, loadCore } from "./core_loader";
import { el } from "./dom";
import { type Drop, takeDrop } from "./file_access";
import { MainWindow } from "./main_window";
import { StartScreen } from "./start_screen";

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

interface LaunchQueue { setConsumer(consumer: (launch: { files?: FileSystemHandle[] }) => void): void }

const app = document.getElementById("app")!;
const framed = framedByAnotherSite();
if (framed) app.replaceChildren();

// The first frame with the whole page parsed: a task queued from that frame's
// animation callback runs once it is drawn, or the browser's report of its
// first contentful paint, whichever comes first (WebKit draws a parsed page
// before it runs this script, and a frame asked for after that may come a
// long while later). The core's start and the window's building wait for it
// (the core's fetch and compiling do not): they would hold that frame back.
const firstFrame = new Promise<void>((resolve) => {
  let done = false;
  const drawn = () => {
    if (done) return;
    done = true;
    performance.mark("kestrow-first-frame", { detail: { shown: app.querySelector(".window") !== null } });
    resolve();
  };
  const next = () => requestAnimationFrame(() => {
    if (document.readyState === "loading") next(); else setTimeout(drawn);
  });
  next();
  if (performance.getEntriesByType("paint").some((e) => e.name === "first-contentful-paint")) { setTimeout(drawn); return; }
  try {
    new PerformanceObserver((list, observer) => {
      if (!list.getEntries().some((e) => e.name === "first-contentful-paint")) return;
      observer.disconnect();
      drawn();
    }).observe({ type: "paint" });
  } catch { /* no paint timing: the frame's callback says it */ }
});

const drops: Drop[] = [];
const startScreen = new StartScreen(app, (data) => drops.push(takeDrop(data)));

async function start(): Promise<void> {
  await firstFrame;
  const core = await loadCore();
  const T = core.texts();
  if (framed) {
    app.textContent = T.WebFramed;
    return;
  }
  const window_ = new MainWindow(core, core.tables(), T);
  startScreen.handOver(window_.element);
  for (const drop of drops) window_.openDrop(drop);
  // Started by the file manager with a save (the installed page's file handlers).
  const launches = (window as { launchQueue?: LaunchQueue }).launchQueue;
  launches?.setConsumer((launch) => {
    const handle = launch.files?.[0];
    if (handle?.kind === "file") void window_.openLaunched(handle as FileSystemFileHandle);
  });
  document.body.dataset.ready = "true";
  performance.mark("kestrow-usable");
  // The service worker once the page has loaded, so that it competes with
  // nothing the window needs.
  if ("serviceWorker" in navigator && location.protocol !== "file:") {
    if (document.readyState === "complete") void keepForOffline(T);
    else window.addEventListener("load", () => void keepForOffline(T), { once: true });
  }
}

// The files this page has loaded, for the service worker's first install,
// which takes them from this cache (and then removes it) instead of fetching
// them again: the core's wasm as the page fetched it, the rest from the
// browser's cache (WebKit's worker does not share that cache with the page).
const kLoadedCache = "kestrowmanda-loaded";
async function handOverLoaded(): Promise<void> {
  const cache = await caches.open(kLoadedCache);
  const wasm = await coreWasmCopy;
  const links = [...document.querySelectorAll<HTMLLinkElement>("link[href]")].map((l) => l.href);
  const scripts = [...document.querySelectorAll<HTMLScriptElement>("script[src]")].map((s) => s.src);
  const urls = new Set([new URL("./", location.href).href, ...links, ...scripts]);
  urls.delete(wasm.url);
  await Promise.all([
    wasm.ok ? cache.put(wasm.url, wasm) : Promise.resolve(),
    ...[...urls].map(async (url) => {
      const response = await fetch(url, { cache: "force-cache" });
      if (response.ok) await cache.put(url, response);
    }),
  ]);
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
  if (!workers.controller) await handOverLoaded().catch(() => {});
  await workers.register("./sw.js", { updateViaCache: "none" }).catch(() => {});
}

void start();
