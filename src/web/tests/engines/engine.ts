// One set of flows, every engine: what a flow may do to a browser, and the
// one place each engine's difference lives (an adapter per engine). Controls
// are found by role and accessible name, as a person finds them, by the same
// finder in every engine; clicks and keys are the engine's own real input.
import { mkdtempSync, readdirSync, readFileSync, statSync, truncateSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export type EngineName = "chromium" | "firefox" | "webkit";
export const engineNames: EngineName[] = ["chromium", "firefox", "webkit"];

// A control: its role and accessible name, within the controls before it
// ([["dialog", "保存確認"], ["button", "はい"]]).
export type Target = [role: string, name: string][];

// A file's bytes, or only its size (a sparse file of zeros on disk: 2 GiB
// without 2 GiB of memory).
export type Content = Buffer | { size: number };

// The file a picker is answered with, in a folder of its own under `home`.
export function uploadFile(home: string, name: string, content: Content): string {
  const dir = mkdtempSync(join(home, "upload-"));
  const path = join(dir, name);
  if (Buffer.isBuffer(content)) writeFileSync(path, content);
  else { writeFileSync(path, ""); truncateSync(path, content.size); }
  return path;
}

export interface Download { name: string; time: number; bytes: Buffer }

export interface Engine {
  readonly name: EngineName;
  // Loads the page at `url`, the window (or for WebKit, whose window cannot be
  // narrower than 447 px, a same-origin frame) `width` pixels wide.
  load(url: string, width: number, height: number): Promise<void>;
  // Calls the function whose source is given with `arg` in the page and gives
  // its (awaited, JSON-able) result.
  evaluate<R>(source: string, arg: unknown): Promise<R>;
  click(target: Target): Promise<void>;
  // Keys as KeyboardEvent.key names, "Control+s" for a chord.
  press(key: string): Promise<void>;
  // Text typed key by key into the focused control.
  type(text: string): Promise<void>;
  // Text committed at once, as an input method commits a conversion.
  commit(text: string): Promise<void>;
  // Answers the file picker that `open` makes the page show.
  chooseFile(open: () => Promise<void>, name: string, content: Content): Promise<void>;
  // What the browser downloaded, in its temporary home, oldest first (a
  // download under a name already there may replace that file).
  downloads(): Promise<Download[]>;
  close(): Promise<void>;
}

// The browser's own home (and download folder): nothing of the user's is touched.
export function temporaryHome(engine: EngineName): string {
  return mkdtempSync(join(tmpdir(), `kestrow-${engine}-home-`));
}

// Finished downloads in a folder, oldest first: a file still being written
// (Firefox's .part, an empty placeholder) is not one yet, and a name the
// browser removes or renames while we look (its placeholders come and go
// between the listing and the stat) is skipped, not an error: the caller
// polls again.
export function finishedFiles(dir: string): Download[] {
  const names = readdirSync(dir);
  const found: Download[] = [];
  for (const name of names) {
    if (name.endsWith(".part") || name.startsWith(".") || names.includes(`${name}.part`)) continue;
    const path = join(dir, name);
    try {
      const st = statSync(path);
      if (!st.isFile() || st.size === 0) continue;
      found.push({ name, time: st.mtimeMs, bytes: readFileSync(path) });
    } catch (e) {
      if ((e as NodeJS.ErrnoException).code !== "ENOENT") throw e;
    }
  }
  return found.sort((a, b) => a.time - b.time);
}

// Runs in the page: the visible element with that role and accessible name
// (the subset of the accessible-name rules the page uses: aria-label,
// aria-labelledby, a <label for>, else the text not hidden from assistive
// technology), inside the element found for the steps before it.
export function findInPage(path: [string, string][]): Element | null {
  const implicit = (e: Element): string => {
    const tag = e.tagName.toLowerCase();
    const type = (e.getAttribute("type") ?? "text").toLowerCase();
    if (tag === "button") return "button";
    if (tag === "select") return "combobox";
    if (tag === "dialog") return "dialog";
    if (tag === "a" && e.hasAttribute("href")) return "link";
    if (tag === "input") return ({ checkbox: "checkbox", radio: "radio", button: "button" } as Record<string, string>)[type] ?? "textbox";
    return "";
  };
  const visibleText = (n: Node): string => {
    if (n.nodeType === Node.TEXT_NODE) return n.textContent ?? "";
    if (!(n instanceof Element) || n.getAttribute("aria-hidden") === "true") return "";
    return [...n.childNodes].map(visibleText).join("");
  };
  const nameOf = (e: Element): string => {
    const label = e.getAttribute("aria-label");
    if (label) return label.trim();
    const by = e.getAttribute("aria-labelledby");
    if (by) return by.split(/\s+/).map((id) => visibleText(document.getElementById(id) ?? document.createTextNode(""))).join(" ").trim();
    if (e.id) {
      const l = document.querySelector(`label[for="${e.id}"]`);
      if (l) return visibleText(l).trim();
    }
    return visibleText(e).replace(/\s+/g, " ").trim();
  };
  const shown = (e: Element): boolean => (e as HTMLElement).getClientRects().length > 0 &&
    getComputedStyle(e).visibility !== "hidden";
  let scope: Element = document.body;
  for (const [role, name] of path) {
    const found = [...scope.querySelectorAll("*")].find((e) =>
      (e.getAttribute("role") ?? implicit(e)) === role && nameOf(e) === name && shown(e));
    if (!found) return null;
    scope = found;
  }
  return scope;
}

export function run<A, R>(engine: Engine, fn: (arg: A) => R | Promise<R>, arg: A): Promise<R> {
  return engine.evaluate<R>(fn.toString(), arg);
}

export interface Seen { text: string; value: string | null; attributes: Record<string, string> }

// What a person sees of a control, or null while there is none.
export function read(engine: Engine, target: Target): Promise<Seen | null> {
  return engine.evaluate(`(target) => {
    const e = (${findInPage.toString()})(target);
    if (!e) return null;
    return { text: e.textContent, value: "value" in e ? e.value : null,
             attributes: Object.fromEntries([...e.attributes].map((a) => [a.name, a.value])) };
  }`, target);
}

// The pause before a condition is looked at again: a page's command takes
// tens of milliseconds, so a longer one would mostly wait.
export function pause(ms = 20): Promise<void> {
  return new Promise((r) => setTimeout(r, ms));
}

// Polls `fn(arg)` in the page until it gives something truthy: soon after
// the first look, then less often (each look is a round trip through the
// driver, which on a busy machine takes the page's own time away).
export async function until<A, R>(engine: Engine, fn: (arg: A) => R | Promise<R>, arg: A,
                                  what: string, timeout = 10_000): Promise<R> {
  const end = Date.now() + timeout;
  let last: unknown;
  for (let wait = 10; ; wait = Math.min(wait * 2, 80)) {
    try {
      const r = await run(engine, fn, arg);
      if (r) return r;
      last = r;
    } catch (e) {
      last = e;
    }
    if (Date.now() > end) throw new Error(`${engine.name}: timed out waiting for ${what} (last: ${String(last)})`);
    await pause(wait);
  }
}

export async function launch(name: EngineName): Promise<Engine> {
  if (name === "chromium") return (await import("./chromium")).launchChromium();
  if (name === "firefox") return (await import("./firefox")).launchFirefox();
  return (await import("./webkit")).launchWebKit();
}
