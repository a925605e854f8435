// Opening: each kind of file the page takes, and each it refuses with the
// window's message, by the file picker and by a drop.
import { expect } from "@playwright/test";
import {
  cell, cliSet, command, demoBytes, dialog, drop, kPresentByte, kSlotArea, kSlotSize, openByPicker, putPrivateFile,
  readPrivateFile, saveInPlace, startPage, typeInto, withSize, test,
} from "./support";

const demo = demoBytes();
const prefixed = Buffer.concat([Buffer.alloc(154, 0xee), withSize(demo, 8192)]);
const onlySlot2 = Buffer.from(demo);
onlySlot2[kSlotArea + kPresentByte] = 0;
const noSlot = Buffer.from(onlySlot2);
noSlot[kSlotArea + kSlotSize + kPresentByte] = 0;
const badHeader = Buffer.from(demo);
badHeader[7] = "m".charCodeAt(0);

const good = [
  { what: "a .dsv of 8192 bytes", name: "game.dsv", bytes: demo, slot: 1 },
  { what: "a .sav of 524288 bytes", name: "big.SAV", bytes: withSize(demo, 524288), slot: 1 },
  { what: "a .sav of 8346 bytes with its prefix", name: "dump.sav", bytes: prefixed, slot: 1 },
  { what: "a name ending in nsd", name: "game.dsnsd", bytes: demo, slot: 1 },
  { what: "a save with only slot 2", name: "two.dsv", bytes: onlySlot2, slot: 2 },
];

const unsupported = "このセーブデータは対応していません。(-1)";
const noSaveData = "変更するセーブデータが見つかりませんでした。(-1)";
const refused = [
  { what: "8191 bytes", name: "small.dsv", bytes: withSize(demo, 8191), message: unsupported },
  { what: "524289 bytes", name: "large.dsv", bytes: withSize(demo, 524289), message: unsupported },
  { what: "an 8346-byte .dsv (no prefix there)", name: "dump.dsv", bytes: prefixed, message: noSaveData },
  { what: "a lower-case header letter", name: "bad.dsv", bytes: badHeader, message: noSaveData },
  { what: "no slot in use", name: "empty.dsv", bytes: noSlot, message: noSaveData },
];

test.describe("opening", () => {
  for (const f of good) {
    test(`takes ${f.what}`, async ({ page }) => {
      await startPage(page);
      await openByPicker(page, f.name, f.bytes);
      await expect(await command(page, "セーブ選択", `セーブ${f.slot}`)).toHaveAttribute("aria-checked", "true");
      const other = await command(page, "セーブ選択", `セーブ${3 - f.slot}`);
      if (f.bytes === onlySlot2) await expect(other).toHaveAttribute("aria-disabled", "true");
      await page.keyboard.press("Escape");
      await expect(cell(page, "LV")).not.toHaveValue("0");
      await expect(page.getByLabel("キャラクター名")).toBeEnabled();
    });
  }

  for (const f of refused) {
    test(`refuses ${f.what}`, async ({ page }) => {
      await startPage(page);
      // A good file first: a refused open returns the window to its no-file state.
      await openByPicker(page, "first.dsv", demo);
      await expect(cell(page, "LV")).not.toHaveValue("0");
      await openByPicker(page, f.name, f.bytes);
      const box = dialog(page, "Error");
      await expect(box).toContainText(f.message);
      await box.getByRole("button", { name: "OK" }).click();
      await expect(cell(page, "LV")).toHaveValue("0");
      await expect(page.getByLabel("キャラクター名")).toBeDisabled();
      await expect(await command(page, "ファイル", "データ保存")).toHaveAttribute("aria-disabled", "true");
    });
  }

  test("the installed page opens a save from the file manager and saves it in place", async ({ page }) => {
    // What Chromium hands an installed page that a .sav was opened with.
    await page.addInitScript(() => {
      Object.defineProperty(window, "launchQueue", {
        value: { setConsumer(consumer: unknown) { (window as unknown as { launched: unknown }).launched = consumer; } },
      });
    });
    await startPage(page, { picker: true });
    const manifest = await page.evaluate(async () => (await fetch("manifest.webmanifest")).json());
    expect(manifest.file_handlers[0].accept["application/x-nds-save"]).toEqual([".sav", ".dsv", ".nsd"]);
    await putPrivateFile(page, "launched.sav", demo);
    await page.evaluate(async () => {
      const handle = await (await navigator.storage.getDirectory()).getFileHandle("launched.sav");
      (window as unknown as { launched: (l: object) => void }).launched({ files: [handle] });
    });
    await expect(cell(page, "LV")).not.toHaveValue("0");
    await typeInto(page, "LV", "66");
    await saveInPlace(page);
    expect((await readPrivateFile(page, "launched.sav")).equals(cliSet("launched.sav", demo, ["char.0.lv=66"]))).toBe(true);
  });

  test("opens one dropped file and refuses a drop of two", async ({ page }) => {
    await startPage(page);
    await drop(page, [{ name: "a.dsv", bytes: demo }, { name: "b.dsv", bytes: demo }]);
    await expect(cell(page, "LV")).toHaveValue("0");
    await drop(page, [{ name: "a.dsv", bytes: demo }]);
    await expect(cell(page, "LV")).not.toHaveValue("0");
    await drop(page, [{ name: "small.dsv", bytes: withSize(demo, 100) }]);
    await expect(dialog(page, "Error")).toContainText(unsupported);
  });
});
