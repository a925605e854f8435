// The window's start, once the page's first frame is drawn (see main.ts): the
// window is built and takes the start screen's place, with what was given to
// the start screen meanwhile; the service worker that lets the page start
// again without a network registers once the page has loaded.
import type { Core, Texts } from "./core";
import { coreWasmCopy } from "./core_loader";
import { el } from "./dom";
import type { Drop } from "./file_access";
import { MainWindow } from "./main_window";
import type { StartScreen } from "./start_screen";

interface LaunchQueue { setConsumer(consumer: (launch: { files?: FileSystemHandle[] }) => void): void }

export function startWindow(core: Core, startScreen: StartScreen, drops: Drop[]): void {
  const T = core.texts();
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
  // The page's own script names the build: it names every other file of its code.
  const ours = new URL(document.querySelector<HTMLScriptElement>("script[type=module]")!.src).pathname.split("/").pop()!;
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

