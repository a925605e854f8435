// The page is never left busy: a file that cannot be read, a database that
// never answers and a command given while another runs each end with the
// page ready for the next command, saying what happened.
import { expect, type Page, test } from "@playwright/test";
import { kAnswerMs } from "../page/versions";
import {
  cell, clickCommand, command, demoBytes, dialog, idle, openPrivateFile, readPrivateFile, saveInPlace, startPage, typeInto,
} from "./support";

const name = "game.sav";

// An IndexedDB whose open never answers, as a browser with a wedged profile.
// Each open is counted, so that the test knows when the page waits on one.
function silentDatabase(): void {
  const w = window as unknown as { opensAsked: number };
  w.opensAsked = 0;
  indexedDB.open = () => { w.opensAsked++; return {} as IDBOpenDBRequest; };
}

// Gives a command and, once it has asked the database, moves the page's clock
// on by the time the page gives an answer: the page's own timer ends the
// command, as after a real wait of that long.
async function outwait(page: Page, give: () => Promise<void>): Promise<void> {
  const asked = () => page.evaluate(() => (window as unknown as { opensAsked: number }).opensAsked);
  const before = await asked();
  await give();
  await page.waitForFunction((n) => (window as unknown as { opensAsked: number }).opensAsked > n, before);
  await page.clock.fastForward(kAnswerMs);
}

async function errorText(page: Page): Promise<string> {
  const box = dialog(page, "Error");
  await expect(box).toBeVisible({ timeout: 20_000 });
  const text = (await box.locator(".message").textContent()) ?? "";
  await box.getByRole("button", { name: "OK" }).click();
  return text;
}

test("a database that never answers stops the save with a message, and keeping off saves", async ({ page }) => {
  await page.clock.install();
  await page.addInitScript(silentDatabase);
  await startPage(page, { picker: true });
  await openPrivateFile(page, name, demoBytes());
  await typeInto(page, "LV", "77");
  await clickCommand(page, "ファイル", "データ保存");
  await outwait(page, () => dialog(page, "保存確認").getByRole("button", { name: "はい" }).click());
  const text = await errorText(page);
  expect(text).toContain("変更前のデータを保管できなかったため、保存しませんでした。");
  expect(text).toContain("ブラウザーのデータベースが応答しませんでした。");
  await idle(page);
  expect((await readPrivateFile(page, name)).equals(demoBytes())).toBe(true);
  // The edit is still there, and saves without keeping a version.
  await clickCommand(page, "ファイル", "保存前のデータを保管する");
  await saveInPlace(page);
  await expect(dialog(page, "Error")).toHaveCount(0);
  expect((await readPrivateFile(page, name))[80 + 584]).toBe(77);
});

test("a database that never answers ends 保存前のデータに戻す with a message", async ({ page }) => {
  await page.clock.install();
  await page.addInitScript(silentDatabase);
  await startPage(page, { picker: true });
  await openPrivateFile(page, name, demoBytes());
  await outwait(page, () => clickCommand(page, "ファイル", "保存前のデータに戻す"));
  const text = await errorText(page);
  expect(text).toContain("保存前のデータの保管場所が壊れているため");
  expect(text).toContain("ブラウザーのデータベースが応答しませんでした。");
  await idle(page);
  await expect(await command(page, "ファイル", "データ保存")).not.toHaveAttribute("aria-disabled");
});

test("a file that cannot be read is reported and the page stays usable", async ({ page }) => {
  await startPage(page, { picker: true });
  await page.evaluate(() => {
    const unreadable = { kind: "file", name: "locked.sav",
      getFile: () => Promise.reject(new DOMException("The file could not be read.", "NotReadableError")) };
    (window as unknown as { showOpenFilePicker: unknown }).showOpenFilePicker = async () => [unreadable];
  });
  await clickCommand(page, "ファイル", "ファイルを開く");
  const text = await errorText(page);
  expect(text).toContain("セーブデータを読み込めませんでした。");
  await idle(page);
  await openPrivateFile(page, name, demoBytes());
  await expect(cell(page, "LV")).not.toHaveValue("0");
});

test("a save given while another is writing runs after it", async ({ page }) => {
  await startPage(page, { picker: true });
  await openPrivateFile(page, name, demoBytes());
  // Writes wait, as on a slow card, until the test lets them go: the second
  // save is given while the first is still writing, however slow the machine.
  await page.evaluate(() => {
    const w = window as unknown as { letWritesGo: () => void };
    const proto = FileSystemFileHandle.prototype;
    const original = proto.createWritable;
    const go = new Promise<void>((resolve) => { w.letWritesGo = resolve; });
    proto.createWritable = async function (this: FileSystemFileHandle, o?: FileSystemCreateWritableOptions) {
      await go;
      return original.call(this, o);
    };
  });
  await typeInto(page, "LV", "77");
  await clickCommand(page, "ファイル", "データ保存");
  await dialog(page, "保存確認").getByRole("button", { name: "はい" }).click();
  await expect(page.locator("body[data-busy]")).toHaveCount(1);
  await typeInto(page, "EXP", "5");
  await page.keyboard.press("Control+s");
  await page.evaluate(() => (window as unknown as { letWritesGo: () => void }).letWritesGo());
  // The second save asks its own question once the first is written.
  await dialog(page, "保存確認").getByRole("button", { name: "はい" }).click();
  await idle(page);
  expect((await readPrivateFile(page, name))[80 + 584]).toBe(77);
});
