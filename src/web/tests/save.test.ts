// Saving in place through real FileSystemFileHandles (from the origin-private
// file system), the check that the file did not change since it was read,
// and the versions kept before each save.
import { readFileSync } from "node:fs";
import { expect, type Page } from "@playwright/test";
import {
  cell, cliSet, clickCommand, demoBytes, dialog, idle, kSlotArea, openByPicker, openPrivateFile,
  readPrivateFile, saveByDownload, saveInPlace, startPage, typeInto, test,
} from "./support";

const demo = demoBytes();
const name = "inplace.dsv";

async function changeFile(page: Page, edit: { position: number; value: number } | { size: number }): Promise<void> {
  await page.evaluate(async ({ name, edit }) => {
    const dir = await navigator.storage.getDirectory();
    const handle = await dir.getFileHandle(name);
    const w = await handle.createWritable({ keepExistingData: true });
    if ("size" in edit) await w.truncate(edit.size);
    else await w.write({ type: "write", position: edit.position, data: new Uint8Array([edit.value]) });
    await w.close();
  }, { name, edit });
}

test.describe("in place", () => {
  test.beforeEach(async ({ page }) => {
    await startPage(page, { picker: true });
    await openPrivateFile(page, name, demo);
    await expect(cell(page, "LV")).not.toHaveValue("0");
  });

  test("writes the slot as the command-line tool does", async ({ page }) => {
    await typeInto(page, "LV", "77");
    await saveInPlace(page);
    expect((await readPrivateFile(page, name)).equals(cliSet(name, demo, ["char.0.lv=77"]))).toBe(true);
    // A second save checks against what the first wrote, not against the open.
    await typeInto(page, "EXP", "1");
    await saveInPlace(page);
    expect((await readPrivateFile(page, name)).equals(cliSet(name, demo, ["char.0.lv=77", "char.0.exp=1"]))).toBe(true);
  });

  // A byte of the slot being saved: the save would write over it.
  const slot1Byte = kSlotArea + 100;
  const answers = [
    { answer: "キャンセル", written: false },
    { answer: "Escape", written: false },
    { answer: "上書き保存", written: true },
  ];
  for (const a of answers) {
    test(`a file changed since it was read asks 上書き確認: ${a.answer}`, async ({ page }) => {
      await typeInto(page, "LV", "77");
      await changeFile(page, { position: slot1Byte, value: 0x5a });
      const changed = await readPrivateFile(page, name);
      await clickCommand(page, "ファイル", "データ保存");
      await dialog(page, "保存確認").getByRole("button", { name: "はい" }).click();
      const box = dialog(page, "上書き確認");
      await expect(box).toContainText("（セーブ1）");
      if (a.answer === "Escape") await page.keyboard.press("Escape");
      else await box.getByRole("button", { name: a.answer }).click();
      await expect(box).toHaveCount(0);
      const now = await readPrivateFile(page, name);
      // Written over, the other program's byte in the slot is gone with the rest of it.
      expect(now.equals(a.written ? cliSet(name, demo, ["char.0.lv=77"]) : changed)).toBe(true);
      if (!a.written) return;
      // What was overwritten is now what the page compares with: no second question.
      await typeInto(page, "EXP", "2");
      await saveInPlace(page);
      await expect(dialog(page, "上書き確認")).toHaveCount(0);
      expect((await readPrivateFile(page, name)).equals(cliSet(name, demo, ["char.0.lv=77", "char.0.exp=2"]))).toBe(true);
    });
  }

  test("開き直す reads the file afresh, dropping the edits", async ({ page }) => {
    await typeInto(page, "LV", "77");
    await changeFile(page, { position: kSlotArea + 584, value: 3 });  // character 0's level
    await clickCommand(page, "ファイル", "データ保存");
    await dialog(page, "保存確認").getByRole("button", { name: "はい" }).click();
    await dialog(page, "上書き確認").getByRole("button", { name: "開き直す" }).click();
    await expect(cell(page, "LV")).toHaveValue("3");
  });

  test("a file of another size is not written", async ({ page }) => {
    await changeFile(page, { size: 8346 });
    const changed = await readPrivateFile(page, name);
    await clickCommand(page, "ファイル", "データ保存");
    await dialog(page, "保存確認").getByRole("button", { name: "はい" }).click();
    await expect(dialog(page, "Error")).toContainText("ファイルが開いた後に変更されたため、保存しませんでした。");
    await dialog(page, "Error").getByRole("button", { name: "OK" }).click();
    expect((await readPrivateFile(page, name)).equals(changed)).toBe(true);
  });

  test("a file that is gone is reported", async ({ page }) => {
    await page.evaluate(async (name) => (await navigator.storage.getDirectory()).removeEntry(name), name);
    await clickCommand(page, "ファイル", "データ保存");
    await dialog(page, "保存確認").getByRole("button", { name: "はい" }).click();
    await expect(dialog(page, "Error")).toContainText("保存するファイルが見つかりません。");
  });

  test("keeps the bytes before each save and restores one in place", async ({ page }) => {
    await typeInto(page, "LV", "77");
    await saveInPlace(page);
    await typeInto(page, "LV", "78");
    await saveInPlace(page);
    await clickCommand(page, "ファイル", "保存前のデータに戻す");
    const box = dialog(page, "保存前のデータに戻す");
    await expect(box).toContainText("このブラウザーの中にだけあります");
    const rows = box.getByRole("radio");
    await expect(rows).toHaveCount(2);
    await expect(box.getByRole("row").nth(1)).toContainText("リオ 12時間34分 所持金 123456");
    await rows.nth(1).check();  // the oldest: the file as opened
    await box.getByRole("button", { name: "このデータに戻す" }).click();
    await expect(box).toHaveCount(0);
    expect((await readPrivateFile(page, name)).equals(demo)).toBe(true);
    await expect(cell(page, "LV")).toHaveValue(String(demo[kSlotArea + 584]));
    // The state before the restore was kept too.
    await clickCommand(page, "ファイル", "保存前のデータに戻す");
    await expect(dialog(page, "保存前のデータに戻す").getByRole("radio")).toHaveCount(3);
    await dialog(page, "保存前のデータに戻す").getByRole("radio").first().check();
    await dialog(page, "保存前のデータに戻す").getByRole("button", { name: "このデータに戻す" }).click();
    await expect(cell(page, "LV")).toHaveValue("78");
  });
});

test("a restore that cannot keep the file as it is asks before losing it", async ({ page }) => {
  await startPage(page, { picker: true });
  await openPrivateFile(page, name, demo);
  await typeInto(page, "LV", "77");
  await saveInPlace(page);
  const saved = await readPrivateFile(page, name);
  // The browser's storage is full from now on.
  await page.evaluate(() => {
    IDBObjectStore.prototype.add = () => { throw new DOMException("The quota has been exceeded.", "QuotaExceededError"); };
  });
  for (const answer of ["キャンセル", "保管せずに戻す"]) {
    await clickCommand(page, "ファイル", "保存前のデータに戻す");
    await dialog(page, "保存前のデータに戻す").getByRole("button", { name: "このデータに戻す" }).click();
    const box = page.getByRole("dialog", { name: "保存前のデータに戻す" }).filter({ hasText: "今のデータを保管できないため" });
    await expect(box).toContainText("QuotaExceededError");
    await expect(box).toContainText("セーブ1：リオ 12時間34分 所持金 123456");
    await box.getByRole("button", { name: answer }).click();
    await idle(page);
    expect((await readPrivateFile(page, name)).equals(answer === "キャンセル" ? saved : demo)).toBe(true);
  }
});

test.describe("download and kept versions", () => {
  test("keeps the newest 20 per file name", async ({ page }) => {
    await startPage(page);
    await openByPicker(page, "many.dsv", demo);
    for (let i = 1; i <= 21; i++) {
      await typeInto(page, "LV", String(i));
      await saveByDownload(page);
    }
    await clickCommand(page, "ファイル", "保存前のデータに戻す");
    await expect(dialog(page, "保存前のデータに戻す").getByRole("radio")).toHaveCount(20);
  });

  test("a version whose bytes do not match their hash is not restored", async ({ page }) => {
    await startPage(page);
    await openByPicker(page, "hash.dsv", demo);
    await typeInto(page, "LV", "9");
    await saveByDownload(page);
    await page.evaluate(async () => {
      const db = await new Promise<IDBDatabase>((resolve) => {
        const r = indexedDB.open("kestrowmanda");
        r.onsuccess = () => resolve(r.result);
      });
      // A version's bytes are a record of their own, under the version's key.
      const store = db.transaction("bytes", "readwrite").objectStore("bytes");
      const cursor = await new Promise<IDBCursorWithValue>((resolve) => {
        const r = store.openCursor(null, "prev");
        r.onsuccess = () => resolve(r.result!);
      });
      const bytes = cursor.value as ArrayBuffer;
      new Uint8Array(bytes)[100] ^= 1;
      cursor.update(bytes);
    });
    let downloads = 0;
    page.on("download", () => downloads++);
    await clickCommand(page, "ファイル", "保存前のデータに戻す");
    // Listed as damaged, never with what its altered bytes would say.
    await expect(dialog(page, "保存前のデータに戻す").getByRole("row").nth(1)).toContainText("（壊れているため戻せません）");
    await expect(dialog(page, "保存前のデータに戻す").getByRole("row").nth(1)).not.toContainText("所持金");
    await dialog(page, "保存前のデータに戻す").getByRole("button", { name: "このデータに戻す" }).click();
    await expect(dialog(page, "Error")).toContainText("選んだ保存前のデータは壊れているため、戻せませんでした。");
    expect(downloads).toBe(0);
  });

  for (const kept of [false, true]) {
    test(`the restore dialog says when the browser ${kept ? "keeps" : "may remove"} the versions`, async ({ page }) => {
      await page.addInitScript((kept) => {
        navigator.storage.persisted = async () => kept;
        navigator.storage.persist = async () => kept;
      }, kept);
      await startPage(page);
      await openByPicker(page, "kept.dsv", demo);
      await typeInto(page, "LV", "9");
      await saveByDownload(page);
      await clickCommand(page, "ファイル", "保存前のデータに戻す");
      const note = dialog(page, "保存前のデータに戻す").getByText("保管した変更前のデータが消されることがあります");
      await expect(note).toHaveCount(kept ? 0 : 1);
    });
  }

  test("a restore without a writable file downloads the version", async ({ page }) => {
    await startPage(page);
    await openByPicker(page, "back.dsv", demo);
    await typeInto(page, "LV", "9");
    await saveByDownload(page);
    const download = page.waitForEvent("download");
    await clickCommand(page, "ファイル", "保存前のデータに戻す");
    await dialog(page, "保存前のデータに戻す").getByRole("button", { name: "このデータに戻す" }).click();
    const d = await download;
    expect(d.suggestedFilename()).toBe("back.dsv");
    expect(readFileSync(await d.path()).equals(demo)).toBe(true);
  });
});
