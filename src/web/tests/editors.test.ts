// Each editor's main path as a person uses it, saved by download: the bytes
// must be exactly what `kestrow-save set` writes for the same fields, which
// also shows that nothing else of the file changed.
import { expect, type Page } from "@playwright/test";
import {
  cell, cliSet, clickCommand, command, demoBytes, dialog, drop, openByPicker, saveByDownload, startPage, typeInto, test,
} from "./support";

const demo = demoBytes();

async function items(page: Page): Promise<void> {
  await page.getByRole("tab", { name: "アイテム・その他設定" }).click();
}

interface Session {
  name: string;
  steps: (page: Page) => Promise<void>;
  cli: string[];
}

const sessions: Session[] = [
  {
    name: "status cells clamp when the edit ends",
    steps: async (page) => {
      await page.getByLabel("キャラクター名", { exact: true }).selectOption({ index: 3 });
      await typeInto(page, "LV", "99");
      await typeInto(page, "最大HP", "50000");  // the fifth digit is not taken
      await typeInto(page, "MOV", "99");
      await typeInto(page, "SEXY", "3x0");      // the letter is not taken
      await expect(cell(page, "最大HP")).toHaveValue("1023");
      await expect(cell(page, "MOV")).toHaveValue("15");
      await expect(cell(page, "SEXY")).toHaveValue("30");
    },
    cli: ["char.3.lv=99", "char.3.max_hp=1023", "char.3.mov=15", "char.3.sexy=30"],
  },
  {
    name: "equipment lists and another character",
    steps: async (page) => {
      await page.getByLabel("ウェポン", { exact: true }).selectOption({ index: 42 });
      await page.getByLabel("ボディー", { exact: true }).selectOption({ index: 0 });
      await page.getByLabel("フット", { exact: true }).selectOption({ index: 2 });
      // Picking another character stores the one left.
      await page.getByLabel("キャラクター名", { exact: true }).selectOption({ index: 1 });
      await typeInto(page, "EXP", "7");
    },
    cli: ["char.0.weapon=42", "char.0.body=2", "char.0.foot=210", "char.1.exp=7"],
  },
  {
    name: "a preset and a skill operation",
    steps: async (page) => {
      await page.getByLabel("キャラクター名", { exact: true }).selectOption({ index: 2 });
      await page.getByRole("button", { name: "最大" }).click();
      await page.getByLabel("スキル取得設定").check();
      await page.getByLabel("全スキル取得＆全てマスター").check();
    },
    cli: [
      ...["lv", "exp", "sexy", "cute", "wicked", "health"].map((k) => `char.2.${k}=255`),
      ...["max_hp", "max_mp", "str", "vit", "int", "mem", "dex", "agi"].map((k) => `char.2.${k}=1023`),
      "char.2.mov=15", "char.2.jmp=15", "skills.2=learn-all",
    ],
  },
  {
    name: "money, time and action count boxes",
    steps: async (page) => {
      await items(page);
      await typeInto(page, "所持金額", "2147483647");
      await typeInto(page, "時間", "99");
      await typeInto(page, "分", "75");
      await typeInto(page, "行動回数", "300");
      await expect(cell(page, "所持金額")).toHaveValue("2100000000");
      await expect(cell(page, "分")).toHaveValue("59");
      await expect(cell(page, "行動回数")).toHaveValue("255");
    },
    cli: ["money=2100000000", "hours=99", "minutes=59", "actions=255"],
  },
  {
    name: "inventory counts, categories and 所持品一括設定",
    steps: async (page) => {
      await items(page);
      const names = await page.getByRole("region", { name: "所持品" }).getByRole("rowheader").allTextContents();
      await typeInto(page, names[0].trim(), "45");
      await page.getByLabel("表示変更", { exact: true }).selectOption({ index: 6 });
      await typeInto(page, "一括設定の個数", "99");
      await page.getByRole("button", { name: "設定する" }).click();
    },
    cli: ["inv.0.0=31", "inv.6.*=99"],
  },
  {
    name: "party list: none, then one",
    steps: async (page) => {
      await items(page);
      const list = page.getByRole("group", { name: "加入メンバー" });
      await list.getByRole("checkbox").first().focus();
      await page.keyboard.press("F12");
      await list.getByRole("checkbox").nth(2).check();
    },
    cli: ["party=2"],
  },
  {
    name: "rename by text",
    steps: async (page) => {
      await items(page);
      await page.getByRole("button", { name: "主人公名の変更" }).click();
      const box = dialog(page, "名前変更");
      await box.getByLabel("名前", { exact: true }).fill("あいう");
      await box.getByLabel("名前", { exact: true }).press("Enter");
      await expect(box).toHaveCount(0);
      await expect(page.getByLabel("主人公名", { exact: true })).toHaveValue("あいう");
    },
    cli: ["name=あいう"],
  },
  {
    name: "rename by codes",
    steps: async (page) => {
      await items(page);
      await page.getByRole("button", { name: "主人公名の変更" }).click();
      const box = dialog(page, "名前変更");
      for (let p = 1; p <= 6; p++) await box.getByLabel(`Code ${p}`, { exact: true }).fill(p === 3 ? "77" : "0");
      await box.getByLabel("Code 4", { exact: true }).fill("300");
      await expect(box.getByLabel("Code 4", { exact: true })).toHaveValue("245");
      await box.getByRole("button", { name: "OK" }).click();
      await expect(page.getByLabel("主人公名", { exact: true })).toHaveValue("あⅩ");
    },
    cli: ["name.codes=0,0,77,245,0,0"],
  },
  {
    name: "completion commands at save",
    steps: async (page) => {
      await clickCommand(page, "その他", "ユニットデータ100%");
      await clickCommand(page, "その他", "スキルデータ全表示");
      await clickCommand(page, "その他", "イベントデータ100%");
      await clickCommand(page, "その他", "イベントデータ100%");  // and unticked again
    },
    cli: ["complete=units,skills"],
  },
];

test.describe("editing sessions give the command-line tool's bytes", () => {
  for (const s of sessions) {
    test(s.name, async ({ page }) => {
      await startPage(page);
      await openByPicker(page, "game.dsv", demo);
      await s.steps(page);
      const saved = await saveByDownload(page);
      expect(saved.equals(cliSet("game.dsv", demo, s.cli))).toBe(true);
    });
  }

  test("slot 2, after a switch that stores slot 1's edits in memory only", async ({ page }) => {
    await startPage(page);
    await openByPicker(page, "game.dsv", demo);
    await items(page);
    await typeInto(page, "行動回数", "9");
    await clickCommand(page, "セーブ選択", "セーブ2");
    await typeInto(page, "所持金額", "5");
    const saved = await saveByDownload(page);
    expect(saved.equals(cliSet("game.dsv", demo, ["--slot", "2", "money=5"]))).toBe(true);
    // Back in slot 1 the edit made before the switch is still there.
    await clickCommand(page, "セーブ選択", "セーブ1");
    await expect(cell(page, "行動回数")).toHaveValue("9");
  });
});

test.describe("copy, paste and undo", () => {
  test("paste shows the copied character, undo takes it back, a save stores it", async ({ page }) => {
    await startPage(page);
    await openByPicker(page, "game.dsv", demo);
    const chara = page.getByLabel("キャラクター名", { exact: true });
    const paste = async () => clickCommand(page, "編集", "キャラデータ貼り付け");
    await chara.selectOption({ index: 3 });
    const lv3 = await cell(page, "LV").inputValue();
    await clickCommand(page, "編集", "キャラデータコピー");
    await chara.selectOption({ index: 7 });
    const lv7 = await cell(page, "LV").inputValue();
    await paste();
    await expect(cell(page, "LV")).toHaveValue(lv3);
    await clickCommand(page, "編集", "取り消し");
    await expect(cell(page, "LV")).toHaveValue(lv7);
    await paste();
    await saveByDownload(page);
    // Undo is taken by the save's commit: the pasted values are character 7's now.
    await chara.selectOption({ index: 0 });
    await chara.selectOption({ index: 7 });
    await expect(cell(page, "LV")).toHaveValue(lv3);
  });

  test("commands are enabled as the window enables them", async ({ page }) => {
    await startPage(page);
    const state = async (name: string) =>
      (await command(page, "編集", name)).getAttribute("aria-disabled");
    expect(await state("キャラデータコピー")).toBe("true");
    await page.keyboard.press("Escape");
    await openByPicker(page, "game.dsv", demo);
    expect(await state("キャラデータコピー")).toBeNull();
    expect(await state("キャラデータ貼り付け")).toBe("true");
    expect(await state("取り消し")).toBe("true");
    await page.keyboard.press("Escape");
    await page.keyboard.press("Control+R");
    expect(await state("キャラデータ貼り付け")).toBeNull();
    await page.keyboard.press("Escape");
    await clickCommand(page, "セーブ選択", "セーブ2");
    expect(await state("キャラデータ貼り付け")).toBe("true");
  });
});

test("保存確認 いいえ writes nothing", async ({ page }) => {
  await startPage(page);
  await openByPicker(page, "game.dsv", demo);
  await typeInto(page, "LV", "1");
  let downloads = 0;
  page.on("download", () => downloads++);
  await clickCommand(page, "ファイル", "データ保存");
  const box = dialog(page, "保存確認");
  await expect(box).toContainText("セーブNo.1 のデータを保存します。");
  await box.getByRole("button", { name: "いいえ" }).click();
  await expect(box).toHaveCount(0);
  expect(downloads).toBe(0);
});

test("the bulk count follows the category; a cancelled rename changes nothing", async ({ page }) => {
  await startPage(page);
  await openByPicker(page, "game.dsv", demo);
  await items(page);
  await typeInto(page, "一括設定の個数", "45");
  await expect(cell(page, "一括設定の個数")).toHaveValue("31");
  await page.getByLabel("表示変更", { exact: true }).selectOption({ index: 6 });
  await typeInto(page, "一括設定の個数", "50");
  await expect(cell(page, "一括設定の個数")).toHaveValue("50");
  await page.getByLabel("表示変更", { exact: true }).selectOption({ index: 1 });
  await expect(cell(page, "一括設定の個数")).toHaveValue("31");

  const name = page.getByLabel("主人公名", { exact: true });
  const before = await name.inputValue();
  await page.getByRole("button", { name: "主人公名の変更" }).click();
  await dialog(page, "名前変更").getByLabel("名前", { exact: true }).fill("かな");
  await page.keyboard.press("Escape");
  await expect(dialog(page, "名前変更")).toHaveCount(0);
  await expect(name).toHaveValue(before);
  // Seven kana: the text keeps what six two-byte characters take.
  await page.getByRole("button", { name: "主人公名の変更" }).click();
  const box = dialog(page, "名前変更").getByLabel("名前", { exact: true });
  await box.fill("");
  await box.pressSequentially("あいうえおかき");
  await expect(box).toHaveValue("あいうえおか");
  await box.press("Tab");
  await expect(dialog(page, "名前変更").getByLabel("Code 6", { exact: true })).toHaveValue("86");
});

test("keys: F11 ticks every member, Ctrl+S asks to save, a drop during a dialog is refused", async ({ page }) => {
  await startPage(page);
  await openByPicker(page, "game.dsv", demo);
  await items(page);
  const members = page.getByRole("group", { name: "加入メンバー" }).getByRole("checkbox");
  await members.first().focus();
  await page.keyboard.press("F11");
  for (const m of await members.all()) await expect(m).toBeChecked();
  await typeInto(page, "行動回数", "8");
  await page.getByRole("textbox", { name: "所持金額", exact: true }).focus();
  await page.keyboard.press("Control+S");
  await expect(dialog(page, "保存確認")).toBeVisible();
  await drop(page, [{ name: "other.dsv", bytes: Buffer.from(demo.map((b, i) => (i === 80 + 157 ? 99 : b))) }]);
  await dialog(page, "保存確認").getByRole("button", { name: "いいえ" }).click();
  await expect(cell(page, "行動回数")).toHaveValue("8");
});
