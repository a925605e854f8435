// What the browser tests share: save files made by the project's own tools,
// the command-line tool for the bytes a session must give, and ways to hand
// the page a file as a person would (the file picker, a drop) or through a
// real FileSystemFileHandle from the origin-private file system.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { type BrowserContext, expect, type Page, test as base } from "@playwright/test";

const here = dirname(fileURLToPath(import.meta.url));
const build = process.env.KESTROW_BUILD_DIR ?? join(here, "../../../build");
const saveTool = process.env.KESTROW_SAVE_TOOL ?? join(build, "src/cli/kestrow-save");
const demoSave = process.env.KESTROW_DEMO_SAVE ?? join(build, "demo/demo.sav");

// The made-up demo save: both slots in use, valid checksums, 8192 bytes.
export function demoBytes(): Buffer { return readFileSync(demoSave); }

// Offsets the tests change on purpose (a broken header, an empty slot); the
// page itself never sees these numbers.
export const kSlotArea = 80;
export const kSlotSize = 2272;
export const kPresentByte = 39;

export function withSize(bytes: Buffer, size: number): Buffer {
  const out = Buffer.alloc(size);
  bytes.copy(out, 0, 0, Math.min(size, bytes.length));
  return out;
}

// One page for all the tests of a worker, as clean at each test's start as a
// new one: a fresh browser context per test costs a renderer process and a
// cold load of the page, more than most tests themselves. Between tests the
// page leaves the site (which closes its databases and files), the origin's
// storage is cleared (files, databases, caches, service workers), and what a
// test added to the page (scripts run before the page's own, listeners, a
// viewport) is taken away again. A test that failed gets a new worker, and
// with it a new page. Files whose tests change the context itself (its
// options, the clock, the network) keep Playwright's page per test.
export const test = base.extend<object, { shared: { context: BrowserContext; page: Page } }>({
  shared: [async ({ browser }, use, workerInfo) => {
    const { baseURL, locale, acceptDownloads } = workerInfo.project.use;
    const context = await browser.newContext({ baseURL, locale, acceptDownloads });
    await use({ context, page: await context.newPage() });
    await context.close();
  }, { scope: "worker" }],
  context: async ({ shared }, use) => { await use(shared.context); },
  page: async ({ shared, baseURL }, use) => {
    const page = shared.page;
    const added: { dispose: () => Promise<void> }[] = [];
    const addInitScript = page.addInitScript;
    page.addInitScript = (async (...args: Parameters<Page["addInitScript"]>) => {
      const script = await addInitScript.apply(page, args);
      added.push(script);
      return script;
    }) as Page["addInitScript"];
    const viewport = page.viewportSize();
    try {
      await use(page);
    } finally {
      page.addInitScript = addInitScript;
      for (const e of ["download", "dialog", "filechooser", "console", "pageerror"] as const) page.removeAllListeners(e);
      for (const s of added) await s.dispose();
      if (viewport) await page.setViewportSize(viewport);
      await page.goto("about:blank");
      const cdp = await shared.context.newCDPSession(page);
      await cdp.send("Storage.clearDataForOrigin", { origin: new URL(baseURL!).origin, storageTypes: "all" });
      await cdp.detach();
    }
  },
});

let home: string | null = null;
// The bytes `kestrow-save set` writes for the same fields into a copy of `bytes`.
export function cliSet(name: string, bytes: Buffer, args: string[]): Buffer {
  if (home === null) {
    const made = mkdtempSync(join(tmpdir(), "kestrow-web-home-"));
    process.on("exit", () => rmSync(made, { recursive: true, force: true }));
    home = made;
  }
  const dir = mkdtempSync(join(tmpdir(), "kestrow-web-"));
  try {
    const file = join(dir, name);
    writeFileSync(file, bytes);
    execFileSync(saveTool, ["set", file, "--no-history", ...args], {
      env: { ...process.env, HOME: home, XDG_DATA_HOME: join(home, "data"), XDG_STATE_HOME: join(home, "state") },
    });
    return readFileSync(file);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

export async function startPage(page: Page, options: { picker?: boolean } = {}): Promise<void> {
  // Without the File System Access picker the page falls back to a file
  // input, which Playwright answers; with it, tests give the picker a handle.
  if (!options.picker) await page.addInitScript(() => { delete (window as { showOpenFilePicker?: unknown }).showOpenFilePicker; });
  await page.goto("./");
  await expect(page.locator("body[data-ready]")).toHaveCount(1);
}

export async function command(page: Page, menuName: string, name: string) {
  const button = page.getByRole("menubar").getByRole("menuitem", { name: menuName, exact: true });
  if ((await button.getAttribute("aria-expanded")) !== "true") await button.click();
  const menu = page.getByRole("menu", { name: menuName });
  return menu.getByRole("menuitem", { name, exact: true }).or(menu.getByRole("menuitemcheckbox", { name, exact: true }));
}

export async function clickCommand(page: Page, menuName: string, name: string): Promise<void> {
  await (await command(page, menuName, name)).click();
}

// Opens bytes under a name through ファイルを開く and the file input.
export async function openByPicker(page: Page, name: string, bytes: Buffer): Promise<void> {
  const chooser = page.waitForEvent("filechooser");
  await clickCommand(page, "ファイル", "ファイルを開く");
  await (await chooser).setFiles({ name, mimeType: "application/octet-stream", buffer: bytes });
}

// Drops files on the page as a file manager would.
export async function drop(page: Page, files: { name: string; bytes: Buffer }[]): Promise<void> {
  const data = await page.evaluateHandle((list) => {
    const dt = new DataTransfer();
    for (const f of list) dt.items.add(new File([new Uint8Array(f.bytes)], f.name));
    return dt;
  }, files.map((f) => ({ name: f.name, bytes: [...f.bytes] })));
  await page.dispatchEvent("main", "dragover", { dataTransfer: data });
  await page.dispatchEvent("main", "drop", { dataTransfer: data });
}

// A file in the origin-private file system, which the picker will hand out.
export async function putPrivateFile(page: Page, name: string, bytes: Buffer): Promise<void> {
  await page.evaluate(async ({ name, bytes }) => {
    const dir = await navigator.storage.getDirectory();
    const handle = await dir.getFileHandle(name, { create: true });
    const w = await handle.createWritable();
    await w.write(new Uint8Array(bytes));
    await w.close();
    (window as unknown as { showOpenFilePicker: unknown }).showOpenFilePicker = async () => [handle];
  }, { name, bytes: [...bytes] });
}

export async function readPrivateFile(page: Page, name: string): Promise<Buffer> {
  await idle(page);
  const bytes = await page.evaluate(async (name) => {
    const dir = await navigator.storage.getDirectory();
    const file = await (await dir.getFileHandle(name)).getFile();
    return [...new Uint8Array(await file.arrayBuffer())];
  }, name);
  return Buffer.from(bytes);
}

export async function openPrivateFile(page: Page, name: string, bytes: Buffer): Promise<void> {
  await putPrivateFile(page, name, bytes);
  await clickCommand(page, "ファイル", "ファイルを開く");
}

export function dialog(page: Page, caption: string) {
  return page.getByRole("dialog", { name: caption });
}

// Saves and answers はい; gives the downloaded bytes when the save downloads.
export async function saveByDownload(page: Page): Promise<Buffer> {
  const download = page.waitForEvent("download");
  await clickCommand(page, "ファイル", "データ保存");
  await dialog(page, "保存確認").getByRole("button", { name: "はい" }).click();
  const d = await download;
  await dialog(page, "データ保存").getByRole("button", { name: "OK" }).click();
  return readFileSync(await d.path());
}

export async function saveInPlace(page: Page): Promise<void> {
  await clickCommand(page, "ファイル", "データ保存");
  await dialog(page, "保存確認").getByRole("button", { name: "はい" }).click();
  await idle(page);
}

// The page has finished what a command started (a save's write, an open).
export async function idle(page: Page): Promise<void> {
  await expect(page.locator("body[data-busy]")).toHaveCount(0);
}

export function cell(page: Page, label: string) {
  return page.getByRole("textbox", { name: label, exact: true });
}

// Types into a cell or box and leaves it, as a person tabs away.
export async function typeInto(page: Page, label: string, text: string): Promise<void> {
  const box = cell(page, label);
  await box.click();
  await box.fill("");
  await box.pressSequentially(text);
  await box.press("Tab");
}
