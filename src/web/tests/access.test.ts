// For every person and every screen: axe finds nothing, controls are named by
// their visible labels, and a 360-pixel phone gets no sideways scroll and
// touch targets of at least 40 pixels.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { expect, type Page, test } from "@playwright/test";
import { clickCommand, command, demoBytes, dialog, openByPicker, startPage } from "./support";

const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
const demo = demoBytes();

async function axe(page: Page): Promise<string[]> {
  await page.evaluate(axeSource);
  return page.evaluate(async () => {
    const result = await (window as unknown as { axe: { run: () => Promise<{ violations: { id: string; nodes: { target: string[] }[] }[] }> } }).axe.run();
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
  });
}

// axe is put into the page as a script of its own, which the page's policy refuses.
test.use({ bypassCSP: true });

test("axe finds no violation in either page, a menu or the dialogs", async ({ page }) => {
  await startPage(page);
  expect(await axe(page)).toEqual([]);
  await openByPicker(page, "game.dsv", demo);
  expect(await axe(page)).toEqual([]);
  await command(page, "ファイル", "データ保存");
  expect(await axe(page)).toEqual([]);
  await page.keyboard.press("Escape");
  await page.getByRole("tab", { name: "アイテム・その他設定" }).click();
  expect(await axe(page)).toEqual([]);
  await page.getByRole("button", { name: "主人公名の変更" }).click();
  expect(await axe(page)).toEqual([]);
  await dialog(page, "名前変更").getByRole("button", { name: "キャンセル" }).click();
  await clickCommand(page, "ファイル", "データ保存");
  expect(await axe(page)).toEqual([]);
});

test("controls carry their visible labels as names", async ({ page }) => {
  await startPage(page);
  await openByPicker(page, "game.dsv", demo);
  for (const label of ["LV", "EXP", "最大HP", "HEALTH"]) await expect(page.getByRole("textbox", { name: label, exact: true })).toHaveCount(1);
  for (const label of ["ウェポン", "ヘッド", "ボディー", "ウエスト", "レッグ", "フット", "キャラクター名"])
    await expect(page.getByRole("combobox", { name: label, exact: true })).toHaveCount(1);
  await page.getByRole("tab", { name: "アイテム・その他設定" }).click();
  for (const label of ["所持金額", "時間", "分", "行動回数", "一括設定の個数"])
    await expect(page.getByRole("textbox", { name: label, exact: true })).toHaveCount(1);
  // The window's accessible names where a control shows no caption; the party list is one group.
  await expect(page.getByRole("button", { name: "主人公名の変更", exact: true })).toHaveCount(1);
  await expect(page.getByRole("group", { name: "加入メンバー" })).toHaveCount(1);
  for (const m of ["ファイルを開く", "データ保存", "保存前のデータに戻す"])
    await expect(await command(page, "ファイル", m)).toHaveCount(1);
});

test.describe("on a 360-pixel phone", () => {
  test.use({ viewport: { width: 360, height: 740 }, isMobile: true, hasTouch: true });

  test("no sideways scroll, targets of 40 pixels, grids that scroll", async ({ page }) => {
    await startPage(page);
    await openByPicker(page, "game.dsv", demo);
    for (const [tab, gridName] of [["キャラクター設定", "ステータス"], ["アイテム・その他設定", "所持品"]]) {
      await page.getByRole("tab", { name: tab }).click();
      expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBeLessThanOrEqual(360);
      const small = await page.evaluate(() => {
        const out: string[] = [];
        for (const e of document.querySelectorAll<HTMLElement>("button, select, input, [role=tab]")) {
          const r = e.getBoundingClientRect();
          if (!r.width || e.closest("[hidden]")) continue;
          const target = e instanceof HTMLInputElement && (e.type === "checkbox" || e.type === "radio")
            ? (e.closest(".row, .member, .legend-check") as HTMLElement).getBoundingClientRect() : r;
          if (target.height < 40 || target.width < 40) out.push(`${e.outerHTML.slice(0, 80)} ${target.width}x${target.height}`);
        }
        return out;
      });
      expect(small).toEqual([]);
      const grid = page.getByRole("region", { name: gridName });
      const scrolls = await grid.evaluate((e) => e.scrollHeight > e.clientHeight);
      expect(scrolls).toBe(true);
      await page.screenshot({ path: test.info().outputPath(`phone-${tab}.png`), fullPage: true });
    }
  });
});
