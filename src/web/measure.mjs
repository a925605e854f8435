// The figures the README gives for the browser edition, measured in one run:
// the gzipped size of what the page loads, the time from navigation to a
// usable page against a blank page served the same way, and the time of an
// edit-and-save (commit, checksum, re-read, compare, keep a version, write).
// Usage: bash scripts/web-node.sh src/web/measure.mjs SITE_DIR DEMO_SAVE (Playwright needs Node 20+)
import { spawn } from "node:child_process";
import { cpSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { chromium } from "playwright-core";

const [site, demo] = process.argv.slice(2);
const runs = 15;

const loaded = ["index.html", "style.css", "main.js", "kestrow_core.js", "kestrow_core.wasm"];
let total = 0;
for (const f of loaded) {
  const size = gzipSync(readFileSync(join(site, f)), { level: 9 }).length;
  total += size;
  console.log(`${f}: ${readFileSync(join(site, f)).length} bytes, ${size} gzipped`);
}
console.log(`page and module gzipped: ${(total / 1024).toFixed(1)} KiB`);

const dir = mkdtempSync(join(tmpdir(), "kestrow-measure-"));
cpSync(site, dir, { recursive: true });
writeFileSync(join(dir, "blank.html"), "<!doctype html><title>blank</title>");
const server = spawn("node", [new URL("serve.mjs", import.meta.url).pathname, dir, "0"]);
const base = await new Promise((resolve) => server.stdout.once("data", (d) => resolve(String(d).trim())));

const browser = await chromium.launch({ executablePath: process.env.KESTROW_CHROMIUM ?? "/usr/bin/chromium" });
const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
async function timeTo(url, until) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(url, { waitUntil: "load" });
    times.push(await page.evaluate(until));
    await context.close();
  }
  return median(times);
}
const blank = await timeTo(`${base}blank.html`, () => performance.getEntriesByType("navigation")[0].loadEventEnd);
const usable = await timeTo(base, async () => {
  while (!performance.getEntriesByName("kestrow-usable").length) await new Promise((r) => setTimeout(r, 5));
  return performance.getEntriesByName("kestrow-usable")[0].startTime;
});
console.log(`navigation to usable: ${usable.toFixed(0)} ms (blank page: ${blank.toFixed(0)} ms), median of ${runs}`);

// Edit-and-save in place through an origin-private file.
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
const saves = [];
for (let i = 0; i < runs; i++) {
  await page.getByRole("textbox", { name: "LV", exact: true }).fill(String(10 + i));
  await page.getByRole("menuitem", { name: "ファイル", exact: true }).click();
  await page.getByRole("menuitem", { name: "データ保存", exact: true }).click();
  await page.getByRole("button", { name: "はい" }).click();
  await page.waitForFunction((n) => performance.getEntriesByName("kestrow-save").length === n, i + 1);
}
saves.push(...await page.evaluate(() => performance.getEntriesByName("kestrow-save").map((e) => e.duration)));
console.log(`edit-and-save in place, keeping a version: ${median(saves).toFixed(1)} ms, median of ${runs}`);
await browser.close();
server.kill();
