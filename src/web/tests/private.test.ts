// Private and offline: nothing leaves the page after it has loaded, the
// policy refuses other origins, and the page starts again with no network.
import { expect, test } from "@playwright/test";
import { clickCommand, demoBytes, dialog, openByPicker, saveByDownload, startPage, typeInto } from "./support";

const demo = demoBytes();

test("makes no request after load, through a whole session", async ({ page, context }) => {
  await startPage(page);
  await page.evaluate(() => navigator.serviceWorker.ready);
  const requests: string[] = [];
  context.on("request", (r) => { if (!r.url().startsWith("blob:")) requests.push(r.url()); });
  await openByPicker(page, "game.dsv", demo);
  await typeInto(page, "LV", "50");
  await page.getByRole("tab", { name: "アイテム・その他設定" }).click();
  await page.getByLabel("表示変更", { exact: true }).selectOption({ index: 6 });
  await page.getByRole("button", { name: "主人公名の変更" }).click();
  await dialog(page, "名前変更").getByRole("button", { name: "キャンセル" }).click();
  await saveByDownload(page);
  await clickCommand(page, "ファイル", "保存前のデータに戻す");
  await dialog(page, "保存前のデータに戻す").getByRole("button", { name: "キャンセル" }).click();
  expect(requests).toEqual([]);
});

test("the policy refuses scripts and requests to other origins", async ({ page }) => {
  await startPage(page);
  const refused = await page.evaluate(async () => {
    const seen: string[] = [];
    document.addEventListener("securitypolicyviolation", (e) => seen.push(e.violatedDirective));
    await fetch("http://127.0.0.2:9/").catch(() => {});
    const s = document.createElement("script");
    s.src = "http://127.0.0.2:9/x.js";
    document.head.append(s);
    // Each refusal is reported by an event of its own: both are awaited, for
    // at most a few seconds.
    const end = Date.now() + 5_000;
    while (!["connect-src", "script-src-elem"].every((d) => seen.includes(d)) && Date.now() < end)
      await new Promise((r) => setTimeout(r, 10));
    return seen;
  });
  expect(refused).toEqual(expect.arrayContaining(["connect-src", "script-src-elem"]));
});

test("starts with no network after the first visit", async ({ page, context }) => {
  await startPage(page);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await context.setOffline(true);
  await page.reload();
  await expect(page.locator("body[data-ready]")).toHaveCount(1);
  await openByPicker(page, "game.dsv", demo);
  await expect(page.getByRole("textbox", { name: "LV", exact: true })).not.toHaveValue("0");
  const manifest = await page.evaluate(async () => (await fetch("manifest.webmanifest")).json());
  expect(manifest.icons[0].src).toBe("icon.svg");
});
