// Builds the page into a static folder: generates the page's types of the
// core (core_types.mjs), type-checks and bundles the TypeScript, copies the
// core module, the static files and the icons, writes the start screen into
// the page and the service worker's file list. Usage: node build.mjs CORE_DIR SITE_DIR
//
// It runs on Node.js 18 (Debian 12's) and needs no browser. The site is made
// in a folder beside SITE_DIR and put in its place only once complete: a
// failed build leaves the site that was there (or none), never a page that a
// server would serve without its script or its core.
import { createHash } from "node:crypto";
import { execFileSync } from "node:child_process";
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { basename, dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import * as esbuild from "esbuild";
import { writeCoreTypes } from "./core_types.mjs";

const here = dirname(fileURLToPath(import.meta.url));
// A failure is said in one line (tsc and esbuild have printed theirs above it).
process.setUncaughtExceptionCaptureCallback((e) => {
  console.error(`build.mjs: ${e.message}`);
  process.exit(1);
});

const [coreDir, finalDir] = process.argv.slice(2).map((p) => resolve(p));
if (!coreDir || !finalDir) throw new Error("usage: node build.mjs CORE_DIR SITE_DIR");

// The page's types of the core, from the binding files, before the check
// that holds the page to them.
writeCoreTypes();
execFileSync(process.execPath, [join(here, "node_modules/typescript/bin/tsc"), "-p", here], { stdio: "inherit" });

// The icon's PNGs are drawn from the SVG by draw_icons.mjs and kept as files.
const icon = join(here, "../../packaging/org.kestrowmanda.SaveEditor.svg");
const drawnFrom = readFileSync(join(here, "icons/source.sha256"), "utf8").trim();
if (createHash("sha256").update(readFileSync(icon)).digest("hex") !== drawnFrom) {
  throw new Error(`${icon} changed since icons/ was drawn: run node_modules/.bin/node draw_icons.mjs in ${here}`);
}

// Everything is written into siteDir, a new folder beside the site, which a
// failure anywhere below takes away again.
mkdirSync(dirname(finalDir), { recursive: true });
const siteDir = mkdtempSync(join(dirname(finalDir), `.${basename(finalDir)}-`));
chmodSync(siteDir, 0o755 & ~process.umask());  // mkdtemp makes it 0700: a web server must read it
process.on("exit", () => rmSync(siteDir, { recursive: true, force: true }));

// The window's title, from the shared text table: the page shows it before
// the core has loaded, and a phone's home screen names the app by it.
const texts = readFileSync(join(here, "../texts/window_texts.h"), "utf8");
const title = /X\(kTitle, "([^"]*)"\)/.exec(texts)?.[1];
if (!title) throw new Error("kTitle not found in window_texts.h");

for (const name of readdirSync(join(here, "static"))) {
  const text = readFileSync(join(here, "static", name), "utf8");
  writeFileSync(join(siteDir, name), text.replaceAll("@TITLE@", title));
}
copyFileSync(icon, join(siteDir, "icon.svg"));
for (const size of [192, 512]) copyFileSync(join(here, "icons", `icon-${size}.png`), join(siteDir, `icon-${size}.png`));
// The page's own files are named by their contents (main.1a2b3c4d5e.js): a
// name never stands for two builds, so no cache, the browser's or the
// service worker's, can hand out a file of another build under it.
const hashed = new Map();
const named = (name, bytes, key = name) => {
  const dot = name.lastIndexOf(".");
  const out = `${name.slice(0, dot)}.${createHash("sha256").update(bytes).digest("hex").slice(0, 10)}${name.slice(dot)}`;
  writeFileSync(join(siteDir, out), bytes);
  hashed.set(key, out);
  return out;
};
// Imports an ES module from its text, under an .mjs name so that a Node that
// takes .js for CommonJS (Debian's 18) loads it too.
const importModule = async (name, contents) => {
  const file = join(siteDir, name);
  writeFileSync(file, contents);
  try {
    return await import(pathToFileURL(file).href);
  } finally {
    rmSync(file);
  }
};
// The start screen, written into index.html: the window with no file open,
// built by the page's own code (start_markup.ts) under linkedom's DOM, with
// the core's tables and texts from the core itself.
const startMarkup = await (async () => {
  const { parseHTML } = await import("linkedom");
  const dom = parseHTML('<!doctype html><html lang="ja"><head></head><body></body></html>');
  const stored = new Map();
  const globals = {
    window: dom.window, document: dom.document, HTMLElement: dom.HTMLElement, HTMLButtonElement: dom.HTMLButtonElement,
    HTMLInputElement: dom.HTMLInputElement, HTMLSelectElement: dom.HTMLSelectElement,
    localStorage: { getItem: (k) => stored.get(k) ?? null, setItem: (k, v) => stored.set(k, String(v)) },
  };
  for (const [name, value] of Object.entries(globals)) Object.defineProperty(globalThis, name, { value, configurable: true });
  const built = await esbuild.build({
    entryPoints: [join(here, "page/start_markup.ts")],
    bundle: true, format: "esm", platform: "neutral", target: "es2022", write: false, logLevel: "warning",
  });
  const { startMarkup } = await importModule(".start_markup.mjs", built.outputFiles[0].contents);
  const { default: factory } = await importModule(".kestrow_core.mjs", readFileSync(join(coreDir, "kestrow_core.js")));
  const bytes = readFileSync(join(coreDir, "kestrow_core.wasm"));
  const core = await factory({
    instantiateWasm(imports, receive) {
      void WebAssembly.instantiate(bytes, imports).then((r) => receive(r.instance, r.module));
      return {};
    },
  });
  const text = startMarkup(core);
  for (const name of Object.keys(globals)) delete globalThis[name];
  return text;
})();

const wasm = named("kestrow_core.wasm", readFileSync(join(coreDir, "kestrow_core.wasm")));
const coreModule = named("kestrow_core.js",
  Buffer.from(readFileSync(join(coreDir, "kestrow_core.js"), "utf8").replaceAll('"kestrow_core.wasm"', `"${wasm}"`)));
// The page's code in pieces: main.js, which runs before the first frame, and
// what it imports after it (the window's code, and what the two share), each
// named by its contents once the names it imports are.
const bundled = await esbuild.build({
  entryPoints: [join(here, "page/main.ts")],
  bundle: true,
  splitting: true,
  format: "esm",
  target: "es2022",
  minify: true,
  write: false,
  outdir: siteDir,
  define: { KESTROW_CORE_MODULE: JSON.stringify(`./${coreModule}`), KESTROW_CORE_WASM: JSON.stringify(`./${wasm}`) },
  external: [`./${coreModule}`],
  logLevel: "warning",
});
const pieces = new Map(bundled.outputFiles.map((f) => [basename(f.path), f.text]));
const naming = new Set();
const nameOf = (piece) => {
  if (hashed.has(piece)) return hashed.get(piece);
  if (naming.has(piece)) throw new Error(`${piece} imports itself through others`);
  naming.add(piece);
  let text = pieces.get(piece);
  for (const other of pieces.keys()) {
    if (other !== piece && text.includes(`"./${other}"`)) text = text.replaceAll(`"./${other}"`, `"./${nameOf(other)}"`);
  }
  // esbuild's own name for a piece ends in a hash of its own ("window_start-XXXXXXXX.js").
  return named(piece.replace(/-[A-Z0-9]{8}\.js$/, ".js"), Buffer.from(text), piece);
};
if (!pieces.has("main.js")) throw new Error("esbuild made no main.js");
for (const piece of pieces.keys()) nameOf(piece);
let html = readFileSync(join(siteDir, "index.html"), "utf8");
for (const [name, out] of hashed) html = html.replaceAll(`"${name}"`, `"${out}"`);
// The style goes into the page itself, allowed by its digest in the page's
// policy: a stylesheet of its own would hold the first frame back until it
// had come (Firefox took 70 ms for it on a new profile, on the loopback).
const style = readFileSync(join(siteDir, "style.css"), "utf8");
rmSync(join(siteDir, "style.css"));
const styleDigest = `'sha256-${createHash("sha256").update(style).digest("base64")}'`;
if (!html.includes('<link rel="stylesheet" href="style.css">') || !html.includes("style-src 'self';")) {
  throw new Error("index.html has no <link rel=\"stylesheet\" href=\"style.css\"> or no style-src 'self'");
}
html = html.replace('<link rel="stylesheet" href="style.css">', () => `<style>${style}</style>`)
  .replace("style-src 'self';", () => `style-src 'self' ${styleDigest};`);
if (!html.includes('<div id="app"></div>')) throw new Error('index.html has no <div id="app"></div>');
html = html.replace('<div id="app"></div>', () => `<div id="app">${startMarkup}</div>`);
writeFileSync(join(siteDir, "index.html"), html);

// What the service worker keeps: what the page needs to start, and the
// manifest; not the icons a home screen asks for (the browser fetches them
// when it installs the page, and the page never shows them).
const kept = ["./", "./index.html", "./manifest.webmanifest", "./icon.svg", ...[...hashed.values()].map((f) => `./${f}`)];
await esbuild.build({
  entryPoints: [join(here, "page/sw.ts")],
  outfile: join(siteDir, "sw.js"),
  bundle: true,
  format: "iife",
  target: "es2022",
  minify: true,
  define: {
    KESTROW_FILES: JSON.stringify(kept),
    KESTROW_HASHED: JSON.stringify([...hashed.values()].map((f) => `./${f}`)),
    KESTROW_VERSION: JSON.stringify(createHash("sha256").update(html).digest("hex").slice(0, 16)),
  },
  logLevel: "warning",
});

// Two renames: the old site goes aside whole, the new one comes in whole.
const oldDir = `${siteDir}-old`;
if (existsSync(finalDir)) renameSync(finalDir, oldDir);
renameSync(siteDir, finalDir);
rmSync(oldDir, { recursive: true, force: true });
console.log(`built ${finalDir}`);
