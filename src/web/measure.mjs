// The figures the README gives for the browser edition, measured in one run:
// the gzipped size of what the page loads; the time from navigation to the
// page's first frame (the window built and drawn) against a page of one line
// of Japanese text served the same way, cold (a fresh profile each time), the
// two alternating, in Chromium, Firefox and WebKit; and the time of an
// edit-and-save in place in Chromium (commit, checksum, re-read, compare,
// keep a version, write).
// Usage: bash scripts/web-node.sh src/web/measure.mjs SITE_DIR DEMO_SAVE [RUNS]
// (Playwright needs Node 20+; WebKit's MiniBrowser needs an X server: run it under xvfb-run).
import { spawn } from "node:child_process";
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import { gzipSync } from "node:zlib";
import { chromium } from "playwright-core";
import puppeteer from "puppeteer-core";
import { Builder, Capabilities } from "selenium-webdriver";

const [site, demo, runsText] = process.argv.slice(2);
const runs = Number(runsText ?? 9);

let total = 0;
for (const f of readdirSync(site).filter((f) => /\.(html|css|js|wasm)$/.test(f) && f !== "sw.js")) {
  const bytes = readFileSync(join(site, f));
  const size = gzipSync(bytes, { level: 9 }).length;
  total += size;
  console.log(`${f}: ${bytes.length} bytes, ${size} gzipped`);
}
console.log(`page and module gzipped: ${(total / 1024).toFixed(1)} KiB`);

// The one-line page, and its mark after its first frame, from a file of its
// own (the policy the server sends allows no inline script).
const blankPage = '<!doctype html><html lang="ja"><meta charset="utf-8"><title>blank</title><p>キャラクター設定</p><script src="blank.js"></script>';
const blankScript = 'requestAnimationFrame(() => setTimeout(() => performance.mark("kestrow-first-frame", { detail: { shown: true } })));';

// Each build in a folder of its own with the one-line page beside it, served
// on a port of its own by serve.mjs, which logs every request it answers.
// KESTROW_MEASURE_BEFORE names another build (the one before a change) to
// load alternating with this one, in the same run, or several.
const dirs = [];
async function serve(siteDir) {
  const dir = mkdtempSync(join(tmpdir(), "kestrow-measure-"));
  dirs.push(dir);
  cpSync(siteDir, dir, { recursive: true });
  writeFileSync(join(dir, "blank.html"), blankPage);
  writeFileSync(join(dir, "blank.js"), blankScript);
  const process_ = spawn(process.execPath, [new URL("serve.mjs", import.meta.url).pathname, dir, "0"],
                         { env: { ...process.env, KESTROW_SERVE_LOG: "1" }, stdio: ["ignore", "pipe", "inherit"] });
  const lines = [];
  const base = await new Promise((resolve) => {
    let rest = "";
    process_.stdout.on("data", (d) => {
      rest += String(d);
      const parts = rest.split("\n");
      rest = parts.pop();
      for (const line of parts) if (line.startsWith("http://")) resolve(line.trim()); else lines.push(line);
    });
  });
  return { base, lines, process: process_ };
}
// Several folders, separated by ":", are loaded in turn, each named by its folder.
const builds = [{ name: "page", ...(await serve(site)) }];
const others = (process.env.KESTROW_MEASURE_BEFORE ?? "").split(":").filter((d) => d);
for (const dir of others) builds.push({ name: others.length > 1 ? basename(dir) : "before", ...(await serve(dir)) });
// The servers end with this program, however it ends.
process.on("exit", () => { for (const b of builds) b.process.kill(); });

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
// Runs in the page: the first-frame mark (set in the callback of a task that
// a frame's animation callback queued once the page was parsed, so after
// that frame is drawn) and whether the window was on the page then; the
// browser's own first contentful paint, which stands for the first frame
// when it came once the page was parsed (its whole window in it; the
// one-line page's line is whole in any paint of it, which Firefox draws
// while that page's script is still on its way): WebKit
// draws a parsed page before running its deferred scripts, and a frame
// asked for after that comes much later; and the moment the page took
// commands (a page with a module script sets it).
const firstFrame = () => new Promise((resolve) => {
  const look = () => {
    const m = performance.getEntriesByName("kestrow-first-frame")[0];
    const usable = performance.getEntriesByName("kestrow-usable")[0];
    if (m && (usable || !document.querySelector("script[type=module]"))) {
      const paint = performance.getEntriesByType("paint").find((e) => e.name === "first-contentful-paint")?.startTime ?? null;
      // The one-line page's one line comes before its script: its first paint has it whole.
      const whole = document.title === "blank" ? 0 : performance.getEntriesByType("navigation")[0].domInteractive;
      const frame = paint !== null && paint >= whole ? Math.min(m.startTime, paint) : m.startTime;
      resolve({ frame, mark: m.startTime, shown: m.detail?.shown ?? null, paint, usable: (usable ?? m).startTime });
    } else setTimeout(look, 5);
  };
  look();
});
// Runs in the page: resolves once the service worker (if the page has one)
// is active, for counting the requests of the whole first visit.
const workerReady = () => new Promise((resolve) => {
  if (!navigator.serviceWorker || !document.querySelector("script[type=module]")) { resolve(false); return; }
  setTimeout(() => resolve(false), 15000);
  navigator.serviceWorker.ready.then(() => resolve(true));
});
const freePort = () => new Promise((resolve) => {
  const s = createServer().listen(0, "127.0.0.1", () => { const { port } = s.address(); s.close(() => resolve(port)); });
});

// Each engine: a fresh, empty profile for every load (no HTTP cache, no
// service worker); `visit` runs the two functions above in the loaded page.
async function visit(evaluate) {
  const result = await evaluate(firstFrame);
  result.worker = await evaluate(workerReady);
  // What a worker's install or the browser fetches a moment later is counted too.
  await new Promise((r) => setTimeout(r, 500));
  return result;
}
const engines = {
  async chromium(url) {
    const browser = await chromium.launch({ executablePath: process.env.KESTROW_CHROMIUM ?? "/usr/bin/chromium" });
    try {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(url, { waitUntil: "load" });
      return await visit((f) => page.evaluate(f));
    } finally { await browser.close(); }
  },
  async firefox(url) {
    const browser = await puppeteer.launch({ browser: "firefox", executablePath: process.env.KESTROW_FIREFOX ?? "/usr/bin/firefox-esr", headless: true });
    try {
      const page = await browser.newPage();
      await page.goto(url, { waitUntil: "load" });
      return await visit((f) => page.evaluate(f));
    } finally { await browser.close(); }
  },
  async webkit(url) {
    const port = await freePort();
    const home = mkdtempSync(join(tmpdir(), "kestrow-measure-webkit-"));
    const driverProcess = spawn("/usr/bin/WebKitWebDriver", [`--port=${port}`], { stdio: "ignore", env: { ...process.env, HOME: home } });
    try {
      for (let i = 0; i < 100 && !(await fetch(`http://127.0.0.1:${port}/status`).then((r) => r.ok, () => false)); i++)
        await new Promise((r) => setTimeout(r, 100));
      const driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(new Capabilities({
        browserName: "MiniBrowser",
        "webkitgtk:browserOptions": { binary: "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser", args: ["--automation"] },
      })).build();
      try {
        await driver.get(url);
        return await visit((f) => driver.executeScript(`return (${f})()`));
      } finally { await driver.quit(); }
    } finally { driverProcess.kill(); rmSync(home, { recursive: true, force: true }); }
  },
};

// One load of `url` from `build`'s server, with the requests it answered meanwhile.
async function load(engine, build, path) {
  const from = build.lines.length;
  const result = await engines[engine](`${build.base}${path}`);
  result.requests = build.lines.slice(from);
  return result;
}

const only = process.env.KESTROW_ENGINE;
for (const engine of Object.keys(engines)) {
  if (only && only !== engine) continue;
  const loads = [{ name: "one-line page", build: builds[0], path: "blank.html" }, ...builds.map((b) => ({ name: b.name, build: b, path: "" }))];
  const results = new Map(loads.map((l) => [l.name, []]));
  // Alternating, each run starting one further along, so that no side is always first after another.
  for (let i = 0; i < runs; i++) {
    for (let j = 0; j < loads.length; j++) {
      const l = loads[(i + j) % loads.length];
      results.get(l.name).push(await load(engine, l.build, l.path));
    }
  }
  const figures = (rs) => {
    const paints = rs.map((r) => r.paint).filter((p) => p !== null);
    return `(mark ${median(rs.map((r) => r.mark)).toFixed(0)} ms, first contentful paint ` +
           `${paints.length ? `${median(paints).toFixed(0)} ms` : "not reported"})`;
  };
  const blankRuns = results.get("one-line page");
  const blank = median(blankRuns.map((r) => r.frame));
  console.log(`${engine}: first frame, cold, median of ${runs} alternating: one-line page ${blank.toFixed(0)} ms ${figures(blankRuns)}`);
  for (const b of builds) {
    const rs = results.get(b.name);
    const frame = median(rs.map((r) => r.frame));
    const notShown = rs.filter((r) => r.shown === false).length;
    console.log(`  ${b.name}: first frame ${frame.toFixed(0)} ms (${(frame / blank).toFixed(2)}x) ${figures(rs)}, ` +
                `takes commands at ${median(rs.map((r) => r.usable)).toFixed(0)} ms` +
                (notShown ? `; ${notShown} of ${runs} marks came before the window was on the page` : ""));
    // Requests per file in a first visit (the page, its worker's install): the most any run made.
    const most = new Map();
    for (const r of rs) {
      const counts = new Map();
      for (const line of r.requests) counts.set(line, (counts.get(line) ?? 0) + 1);
      for (const [line, n] of counts) most.set(line, Math.max(most.get(line) ?? 0, n));
    }
    const workers = rs.filter((r) => r.worker).length;
    console.log(`    requests in a first visit (most in one run; the worker active in ${workers} of ${runs}): ` +
                [...most].sort().map(([line, n]) => `${line.replace(/ 200$/, "")} ${n}x`).join(", "));
  }
}

// Edit-and-save in place through an origin-private file (Chromium).
if (process.env.KESTROW_MEASURE_SAVE === "0") process.exit(0);
const browser = await chromium.launch({ executablePath: process.env.KESTROW_CHROMIUM ?? "/usr/bin/chromium" });
const page = await browser.newPage();
await page.goto(builds[0].base);
await page.waitForSelector("body[data-ready]");
const bytes = [...readFileSync(demo)];
await page.evaluate(async (bytes) => {
  const handle = await (await navigator.storage.getDirectory()).getFileHandle("m.dsv", { create: true });
  const w = await handle.createWritable();
  await w.write(new Uint8Array(bytes));
  await w.close();
  window.showOpenFilePicker = async () => [handle];
}, bytes);
await page.getByRole("menuitem", { name: "ファイル", exact: true }).click();
await page.getByRole("menuitem", { name: "ファイルを開く", exact: true }).click();
await page.waitForFunction(() => document.querySelector("input[aria-label=LV]").value !== "0");
for (let i = 0; i < runs; i++) {
  await page.getByRole("textbox", { name: "LV", exact: true }).fill(String(10 + i));
  await page.getByRole("menuitem", { name: "ファイル", exact: true }).click();
  await page.getByRole("menuitem", { name: "データ保存", exact: true }).click();
  await page.getByRole("button", { name: "はい" }).click();
  await page.waitForFunction((n) => performance.getEntriesByName("kestrow-save").length === n, i + 1);
}
const saves = await page.evaluate(() => performance.getEntriesByName("kestrow-save").map((e) => e.duration));
console.log(`edit-and-save in place, keeping a version: ${median(saves).toFixed(1)} ms, median of ${runs}`);
await browser.close();
for (const b of builds) b.process.kill();
for (const dir of dirs) rmSync(dir, { recursive: true, force: true });
