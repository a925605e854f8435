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
import { join } from "node:path";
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
const dir = mkdtempSync(join(tmpdir(), "kestrow-measure-"));
cpSync(site, dir, { recursive: true });
writeFileSync(join(dir, "blank.html"),
  '<!doctype html><html lang="ja"><meta charset="utf-8"><title>blank</title><p>キャラクター設定</p><script src="blank.js"></script>');
writeFileSync(join(dir, "blank.js"),
  'requestAnimationFrame(() => setTimeout(() => performance.mark("kestrow-first-frame")));');
const server = spawn(process.execPath, [new URL("serve.mjs", import.meta.url).pathname, dir, "0"]);
const base = await new Promise((resolve) => server.stdout.once("data", (d) => resolve(String(d).trim())));

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const firstFrame = () => new Promise((resolve) => {
  const look = () => {
    const m = performance.getEntriesByName("kestrow-first-frame")[0];
    if (m) resolve(m.startTime); else setTimeout(look, 5);
  };
  look();
});
const freePort = () => new Promise((resolve) => {
  const s = createServer().listen(0, "127.0.0.1", () => { const { port } = s.address(); s.close(() => resolve(port)); });
});

// Each engine: a fresh, empty profile for every load, the blank page and the page alternating.
const engines = {
  async chromium(url) {
    const browser = await chromium.launch({ executablePath: process.env.KESTROW_CHROMIUM ?? "/usr/bin/chromium" });
    try {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(url, { waitUntil: "load" });
      return await page.evaluate(firstFrame);
    } finally { await browser.close(); }
  },
  async firefox(url) {
    const browser = await puppeteer.launch({ browser: "firefox", executablePath: process.env.KESTROW_FIREFOX ?? "/usr/bin/firefox-esr", headless: true });
    try {
      const page = await browser.newPage();
      await page.goto(url, { waitUntil: "load" });
      return await page.evaluate(firstFrame);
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
        return await driver.executeScript(`return (${firstFrame})()`);
      } finally { await driver.quit(); }
    } finally { driverProcess.kill(); rmSync(home, { recursive: true, force: true }); }
  },
};
const only = process.env.KESTROW_ENGINE;
for (const [name, load] of Object.entries(engines)) {
  if (only && only !== name) continue;
  const blank = [], page = [];
  for (let i = 0; i < runs; i++) {
    blank.push(await load(`${base}blank.html`));
    page.push(await load(base));
  }
  const b = median(blank), p = median(page);
  console.log(`${name}: first frame, cold, median of ${runs} alternating: page ${p.toFixed(0)} ms, ` +
              `one-line page ${b.toFixed(0)} ms (${(p / b).toFixed(1)}x)`);
}

// Edit-and-save in place through an origin-private file (Chromium).
const browser = await chromium.launch({ executablePath: process.env.KESTROW_CHROMIUM ?? "/usr/bin/chromium" });
const page = await browser.newPage();
await page.goto(base);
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
server.kill();
rmSync(dir, { recursive: true, force: true });
