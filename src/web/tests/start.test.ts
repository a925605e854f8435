// The start screen: index.html carries the window with no file open, drawn
// before the core has loaded, and it is the window the page builds; what is
// given to it before the core is there is not lost.
import { expect, test } from "@playwright/test";
import { markup } from "../page/start_screen";
import { demoBytes, startPage } from "./support";

test("the start screen in index.html is the window the page builds", async ({ page }) => {
  await startPage(page);
  const [shipped, built] = await page.evaluate(async (source) => {
    const write = new Function(`return (${source})`)() as (root: Element) => string;
    const html = await (await fetch("./", { cache: "no-store" })).text();
    const parsed = new DOMParser().parseFromString(html, "text/html");
    return [write(parsed.getElementById("app")!.firstElementChild!), write(document.getElementById("app")!.firstElementChild!)];
  }, markup.toString());
  expect(shipped).toContain("キャラクター名");
  expect(shipped).toBe(built);
});

test.describe("before the core is there", () => {
  // The core is held back on its way from the server, which a service worker would answer instead.
  test.use({ serviceWorkers: "block" });

  test("clicks, keys and typing given before the core is there reach the window", async ({ page }) => {
    // The core arrives only when the test says, as over a slow network.
    let release = () => {};
    await page.route(/kestrow_core\.[0-9a-f]+\.wasm$/, async (route) => {
      await new Promise<void>((resolve) => { release = resolve; });
      await route.continue();
    });
    await page.addInitScript(() => { delete (window as { showOpenFilePicker?: unknown }).showOpenFilePicker; });
    const early = async (steps: () => Promise<void>) => {
      await page.goto("./", { waitUntil: "domcontentloaded" });
      await steps();
      expect(await page.locator("body[data-ready]").count()).toBe(0);
      release();
      await expect(page.locator("body[data-ready]")).toHaveCount(1);
    };

    // A click on a cell selects its value, typed text goes through the cell's
    // rule, a click on a tab shows its page.
    await early(async () => {
      await page.getByRole("textbox", { name: "LV" }).click();
      await page.keyboard.type("1x2");
      await page.getByRole("tab", { name: "アイテム・その他設定" }).click();
    });
    await expect(page.getByRole("tab", { name: "アイテム・その他設定" })).toHaveAttribute("aria-selected", "true");
    await page.getByRole("tab", { name: "キャラクター設定" }).click();
    await expect(page.getByRole("textbox", { name: "LV" })).toHaveValue("12");

    // A menu opened and a shortcut given early: the file dialog, once the window is there.
    await early(async () => {
      await page.getByRole("menuitem", { name: "ファイル", exact: true }).click();
    });
    await expect(page.getByRole("menuitem", { name: "ファイルを開く", exact: true })).toBeVisible();
    const chooser = page.waitForEvent("filechooser");
    await early(() => page.keyboard.press("Control+o"));
    await (await chooser).setFiles({ name: "early.dsv", mimeType: "application/octet-stream", buffer: demoBytes() });
    await expect(page.getByRole("textbox", { name: "LV" })).not.toHaveValue("0");
  });
});
