// Start-up: the start screen in the page's markup is drawn first; the core's
// wasm loads meanwhile; once that frame is drawn the window's code and the
// core's module load, the window is built and takes the markup's place
// (window_start.ts). This script is all that runs before the first frame:
// the window's code, parsed and run before it, held it back in WebKit, which
// runs a page's module scripts before its first paint when they have come.
import { loadCore } from "./core_loader";
import { type Drop, takeDrop } from "./file_access";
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
  const [core, { startWindow }] = await Promise.all([loadCore(), import("./window_start")]);
  if (framed) {
    app.textContent = core.texts().WebFramed;
    return;
  }
  startWindow(core, startScreen, drops);
}

void start();
