// Firefox ESR through puppeteer-core over WebDriver BiDi. A file input would
// get `cancel` from the driver's own picker dismissal unless that is switched
// off (and from the downloads panel, which is kept shut); downloads go to the
// browser's temporary home without asking.
import { rmSync } from "node:fs";
import { join } from "node:path";
import puppeteer, { type ElementHandle, type KeyInput } from "puppeteer-core";
import { type Engine, finishedFiles, findInPage, type Target, temporaryHome, uploadFile } from "./engine";

export async function launchFirefox(): Promise<Engine> {
  const home = temporaryHome("firefox");
  const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: process.env.KESTROW_FIREFOX ?? "/usr/bin/firefox-esr",
    headless: true,
    env: { ...process.env, HOME: home },
    extraPrefsFirefox: {
      "remote.bidi.dismiss_file_pickers.enabled": false,
      "browser.download.dir": home,
      "browser.download.folderList": 2,
      "browser.download.useDownloadDir": true,
      "browser.download.always_ask_before_handling_new_types": false,
      "browser.download.start_downloads_in_tmp_dir": false,
      // The downloads panel a download opens cancels the next file picker.
      "browser.download.alwaysOpenPanel": false,
      "intl.accept_languages": "ja-JP",
      // navigator.storage.persist() asks the user; here the answer is yes at once.
      "dom.storageManager.prompt.testing": true,
      "dom.storageManager.prompt.testing.allow": true,
    },
  });
  const page = await browser.newPage();
  // A flow that loads the page again means to leave it: the question that
  // unsaved edits ask is answered so (the driver would wait on it for good).
  page.on("dialog", (d) => { if (d.type() === "beforeunload") void d.accept(); });
  const find = async (target: Target) => {
    const handle = (await page.waitForFunction(findInPage, { timeout: 10_000 }, target)).asElement() as ElementHandle<Element> | null;
    if (!handle) throw new Error(`not found: ${JSON.stringify(target)}`);
    return handle;
  };
  const press = async (key: string) => {
    const keys = key.split("+") as KeyInput[];
    for (const k of keys.slice(0, -1)) await page.keyboard.down(k);
    await page.keyboard.press(keys[keys.length - 1]);
    for (const k of keys.slice(0, -1).reverse()) await page.keyboard.up(k);
  };
  return {
    name: "firefox",
    async load(url, width, height) {
      await page.setViewport({ width, height });
      await page.goto(url);
    },
    evaluate: <R>(source: string, arg: unknown) => page.evaluate(`(${source})(${JSON.stringify(arg)})`) as Promise<R>,
    async click(target) { await (await find(target)).click(); },
    press,
    type: (text) => page.keyboard.type(text),
    // The driver sends one character at a time; an input method commits the
    // whole conversion as one insertion.
    async commit(text) {
      await page.evaluate((t) => { document.execCommand("insertText", false, t); }, text);
    },
    async chooseFile(open, name, content) {
      const path = uploadFile(home, name, content);
      const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 10_000 }), open()]);
      await chooser.accept([path]);
    },
    downloads: async () => finishedFiles(home),
    async close() {
      try { await browser.close(); } finally { rmSync(home, { recursive: true, force: true }); }
    },
  };
}
