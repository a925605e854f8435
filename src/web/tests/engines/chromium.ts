// Chromium through Playwright, as the rest of the page's tests drive it.
import { readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { type Download, type Engine, findInPage, type Target, temporaryHome, uploadFile } from "./engine";

// Headless, the GPU process would only emulate a GPU in software: the
// compositor draws in software without it, for less CPU. The page's other
// tests start Chromium with the same switches (playwright.config.ts).
export const chromiumArgs = ["--disable-gpu"];

export async function launchChromium(): Promise<Engine> {
  const home = temporaryHome("chromium");
  const browser = await chromium.launch({
    executablePath: process.env.KESTROW_CHROMIUM ?? "/usr/bin/chromium",
    args: chromiumArgs,
    env: { ...process.env, HOME: home },
  });
  const context = await browser.newContext({ locale: "ja-JP", acceptDownloads: true });
  const page = await context.newPage();
  const downloads: Download[] = [];
  let saved = 0;
  page.on("download", (d) => {
    const path = join(home, `${++saved}`);
    void d.saveAs(path).then(() => downloads.push({ name: d.suggestedFilename(), time: Date.now(), bytes: readFileSync(path) }));
  });
  const find = async (target: Target) => {
    const handle = (await page.waitForFunction(findInPage, target, { timeout: 10_000 })).asElement();
    if (!handle) throw new Error(`not found: ${JSON.stringify(target)}`);
    return handle;
  };
  return {
    name: "chromium",
    async load(url, width, height) {
      await page.setViewportSize({ width, height });
      await page.goto(url);
    },
    evaluate: (source, arg) => page.evaluate<never>(`(${source})(${JSON.stringify(arg)})`),
    async click(target) { await (await find(target)).click(); },
    press: (key) => page.keyboard.press(key),
    type: (text) => page.keyboard.type(text),
    commit: (text) => page.keyboard.insertText(text),
    // Playwright answers a file input, not the File System Access picker:
    // the page is made to fall back to the input for this one open.
    async chooseFile(open, name, content) {
      await page.evaluate(() => {
        const w = window as { showOpenFilePicker?: unknown; kestrowPicker?: unknown };
        w.kestrowPicker = w.showOpenFilePicker;
        delete w.showOpenFilePicker;
      });
      const chooser = page.waitForEvent("filechooser");
      await open();
      await (await chooser).setFiles(Buffer.isBuffer(content)
        ? { name, mimeType: "application/octet-stream", buffer: content } : uploadFile(home, name, content));
      await page.evaluate(() => {
        const w = window as { showOpenFilePicker?: unknown; kestrowPicker?: unknown };
        w.showOpenFilePicker = w.kestrowPicker;
      });
    },
    downloads: async () => downloads.slice(),
    async close() {
      try { await browser.close(); } finally { rmSync(home, { recursive: true, force: true }); }
    },
  };
}
