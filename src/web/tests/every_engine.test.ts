// The page's main paths in Chromium, Firefox and WebKit: open by the picker
// and by a drop, edit, save by download with the command-line tool's bytes,
// kept versions, a start with no network, and a 360-pixel phone. One set of
// flows; what differs between engines lives in tests/engines/. The engine is
// KESTROW_ENGINE (each has its own CTest test), or all three.
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { expect, test } from "@playwright/test";
import {
  type Download, type Engine, type EngineName, engineNames, launch, pause, read, run, type Target, until,
} from "./engines/engine";
import { builtSite, Site } from "./engines/site";
import { cliSet, demoBytes, withSize } from "./support";

const demo = demoBytes();
const chosen = process.env.KESTROW_ENGINE ? [process.env.KESTROW_ENGINE as EngineName] : engineNames;

// A new build over the old one in `dir`: its script changed, so the script's
// name, the page that names it and the service worker's list change with it,
// as the build writes them.
function deployNewBuild(dir: string): string {
  const script = readdirSync(dir).find((f) => /^main\.[0-9a-f]{10}\.js$/.test(f))!;
  const next = script.replace(/[0-9a-f]{10}/, "0123456789");
  writeFileSync(join(dir, next), `${readFileSync(join(dir, script), "utf8")}\n// next build\n`);
  rmSync(join(dir, script));
  for (const f of ["index.html", "sw.js"])
    writeFileSync(join(dir, f), readFileSync(join(dir, f), "utf8").replaceAll(script, next).replace(/kestrowmanda-[0-9a-f]{16}/, "kestrowmanda-0123456789abcdef"));
  return next;
}

const menuItem = (menu: string, name: string): Target => [["menu", menu], ["menuitem", name]];
const button = (dialog: string, name: string): Target => [["dialog", dialog], ["button", name]];
const box = (label: string): Target => [["textbox", label]];

for (const name of chosen) {
  test.describe(name, () => {
    test.describe.configure({ mode: "serial" });
    let e: Engine;
    const site = new Site();

    test.beforeAll(async () => {
      await site.start();
      e = await launch(name);
    });
    test.afterAll(async () => {
      await e?.close();
      await site.stop();
    });

    async function start(width = 1280, height = 800): Promise<void> {
      await e.load(site.url, width, height);
      await until(e, () => document.body.dataset.ready === "true", null, "the page");
    }
    async function command(menu: string, item: string): Promise<void> {
      const bar = await read(e, [["menubar", "キャラクター・アイテム・その他設定"], ["menuitem", menu]]).catch(() => null);
      if (bar?.attributes["aria-expanded"] !== "true") await e.click([["menuitem", menu]]);
      await e.click(menuItem(menu, item));
    }
    async function openFile(fileName: string, bytes: Buffer): Promise<void> {
      await e.chooseFile(() => command("ファイル", "ファイルを開く"), fileName, bytes);
      await until(e, () => !document.body.dataset.busy && document.querySelector("dialog") === null, null, "the open");
    }
    async function value(label: string): Promise<string | null> { return (await read(e, box(label)))?.value ?? null; }
    async function waitValue(label: string, wanted: (v: string) => boolean): Promise<void> {
      const end = Date.now() + 10_000;
      for (let v = await value(label); v === null || !wanted(v); v = await value(label)) {
        if (Date.now() > end) throw new Error(`${name}: ${label} is ${v}`);
        await pause();
      }
    }
    // A click on a cell selects its value: what is typed replaces it.
    async function enter(label: string, text: string): Promise<void> {
      await e.click(box(label));
      await e.type(text);
      await e.press("Tab");
    }
    async function dialogText(caption: string): Promise<string> {
      return until(e, (c) => [...document.querySelectorAll("dialog[open]")]
        .find((d) => d.querySelector("h2")?.textContent === c)?.textContent ?? "", caption, `the dialog ${caption}`);
    }
    // The newest download that was not there before.
    async function downloadAfter(before: Download[]): Promise<Download> {
      const end = Date.now() + 10_000;
      const seen = new Set(before.map((d) => `${d.name} ${d.time}`));
      for (;;) {
        const fresh = (await e.downloads()).filter((d) => !seen.has(`${d.name} ${d.time}`));
        if (fresh.length) return fresh[fresh.length - 1];
        if (Date.now() > end) throw new Error(`${name}: no new download`);
        await pause();
      }
    }
    async function saveByDownload(): Promise<Buffer> {
      const before = await e.downloads();
      await command("ファイル", "データ保存");
      await e.click(button("保存確認", "はい"));
      const saved = await downloadAfter(before);
      await dialogText("データ保存");
      await e.click(button("データ保存", "OK"));
      return saved.bytes;
    }

    test("opens by the picker, edits and saves by download as the tool does", async () => {
      await start();
      await openFile("demo.sav", demo);
      await waitValue("LV", (v) => v !== "0");
      await enter("LV", "77");
      expect(await value("LV")).toBe("77");
      expect((await saveByDownload()).equals(cliSet("demo.sav", demo, ["char.0.lv=77"]))).toBe(true);
      await enter("EXP", "1");
      expect((await saveByDownload()).equals(cliSet("demo.sav", demo, ["char.0.lv=77", "char.0.exp=1"]))).toBe(true);
    });

    test("says only what is true of a download's name", async () => {
      await start();
      await openFile("named.sav", demo);
      await waitValue("LV", (v) => v !== "0");
      for (const lv of ["3", "4"]) {
        await enter("LV", lv);
        await command("ファイル", "データ保存");
        await e.click(button("保存確認", "はい"));
        const text = await dialogText("データ保存");
        // The browser names the second download (Firefox: named(1).sav); the
        // message names only the emulator's file and the newest download.
        expect(text).not.toContain("としてダウンロード");
        expect(text).toContain("named.sav を、いちばん新しくダウンロードしたファイルで置き換えてください");
        await e.click(button("データ保存", "OK"));
      }
    });

    test("takes an input method's full-width digits as digits", async () => {
      await start();
      await openFile("wide.dsv", demo);
      await waitValue("LV", (v) => v !== "0");
      await e.click(box("LV"));
      await e.commit("１２");
      await e.press("Tab");
      expect(await value("LV")).toBe("12");
      await e.click([["tab", "アイテム・その他設定"]]);
      await e.click(box("所持金額"));
      await run(e, () => (document.activeElement as HTMLInputElement).select(), null);
      await e.commit("３４５");
      expect(await value("所持金額")).toBe("345");
      // A copied cell's line end is not pasted.
      await e.click(box("分"));
      await run(e, () => {
        const input = document.activeElement as HTMLInputElement;
        input.select();
        const data = new DataTransfer();
        data.setData("text/plain", "12\r\n");
        const paste = new ClipboardEvent("paste", { bubbles: true, cancelable: true });
        // Firefox leaves out a made-up event's clipboardData; every engine gets it so.
        Object.defineProperty(paste, "clipboardData", { value: data });
        input.dispatchEvent(paste);
      }, null);
      expect(await value("分")).toBe("12");
      expect((await saveByDownload()).equals(cliSet("wide.dsv", demo, ["char.0.lv=12", "money=345", "minutes=12"]))).toBe(true);
    });

    test("keeps the shortcuts from the browser, with a dialog up too", async () => {
      await start();
      await openFile("keys.dsv", demo);
      await waitValue("LV", (v) => v !== "0");
      await run(e, () => {
        const w = window as unknown as { kept: string[] };
        w.kept = [];
        window.addEventListener("keydown", (k) => { if (k.ctrlKey && k.key.length === 1) w.kept.push(`${k.key}:${k.defaultPrevented}`); });
      }, null);
      await command("ファイル", "データ保存");
      await dialogText("保存確認");
      for (const key of ["Control+r", "Control+o", "Control+s", "Control+u"]) await e.press(key);
      expect(await run(e, () => (window as unknown as { kept?: string[] }).kept, null))
        .toEqual(["r:true", "o:true", "s:true", "u:true"]);
      await e.click(button("保存確認", "いいえ"));
    });

    test("asks before leaving with unsaved edits", async () => {
      const leaving = () => {
        const event = new Event("beforeunload", { cancelable: true });
        window.dispatchEvent(event);
        return event.defaultPrevented;
      };
      await start();
      await openFile("leave.dsv", demo);
      await waitValue("LV", (v) => v !== "0");
      expect(await run(e, leaving, null)).toBe(false);
      await enter("LV", "8");
      expect(await run(e, leaving, null)).toBe(true);
      await saveByDownload();
      expect(await run(e, leaving, null)).toBe(false);
    });

    test("refuses a 2 GiB file at once, without reading it", async () => {
      await start();
      const started = Date.now();
      await e.chooseFile(() => command("ファイル", "ファイルを開く"), "huge.sav", { size: 2 ** 31 });
      expect(await dialogText("Error")).toContain("このセーブデータは対応していません。");
      expect(Date.now() - started).toBeLessThan(5_000);
      await e.click(button("Error", "OK"));
      // The command ends a few tasks after the dialog closes, not within the click.
      await until(e, () => !document.body.dataset.busy, null, "the end of the busy state");
    });

    test("says where to open a drop that carries no file", async () => {
      await start();
      await run(e, () => {
        const dt = new DataTransfer();
        dt.setData("text/uri-list", "file:///home/player/game.sav");
        const main = document.querySelector("main")!;
        main.dispatchEvent(new DragEvent("drop", { dataTransfer: dt, bubbles: true, cancelable: true }));
      }, null);
      expect(await dialogText("Error")).toContain("ファイル → ファイルを開く から開いてください。");
      await e.click(button("Error", "OK"));
    });

    test("keeps and checks versions without crypto.subtle", async () => {
      await start();
      // Plain http by a LAN name has no crypto.subtle: the core's SHA-256 does.
      const noSubtle = () => { Object.defineProperty(crypto, "subtle", { value: undefined, configurable: true }); };
      await run(e, noSubtle, null);
      await openFile("plain.dsv", demo);
      await waitValue("LV", (v) => v !== "0");
      await enter("LV", "9");
      await saveByDownload();
      await e.load(site.url, 1280, 800);
      await until(e, () => document.body.dataset.ready === "true", null, "the page");
      await run(e, noSubtle, null);
      await openFile("plain.dsv", demo);
      await waitValue("LV", (v) => v !== "0");
      await command("ファイル", "保存前のデータに戻す");
      const before = await e.downloads();
      await e.click(button("保存前のデータに戻す", "このデータに戻す"));
      expect((await downloadAfter(before)).bytes.equals(demo)).toBe(true);
      await e.click(button("保存前のデータに戻す", "OK"));
    });

    test("a save reads no kept version's bytes", async () => {
      // Planning the keep and the pruning needs each version's record only;
      // reading 20 versions of a 512 KiB save would double a save's time.
      await start();
      await openFile("keys.dsv", demo);
      await waitValue("LV", (v) => v !== "0");
      await run(e, () => {
        for (const method of ["get", "getAll", "openCursor"] as const) {
          const original = IDBObjectStore.prototype[method] as (...a: unknown[]) => IDBRequest;
          (IDBObjectStore.prototype as unknown as Record<string, unknown>)[method] = function (this: IDBObjectStore, ...a: unknown[]) {
            if (this.name === "bytes") throw new Error(`${method} of a version's bytes`);
            return original.apply(this, a);
          };
        }
      }, null);
      for (const lv of ["7", "8", "9"]) {
        await enter("LV", lv);
        await saveByDownload();
      }
    });

    test("名前変更 keeps a character the table lacks as an empty position", async () => {
      await start();
      await openFile("rename.dsv", demo);
      await waitValue("LV", (v) => v !== "0");
      await e.click([["tab", "アイテム・その他設定"]]);
      const codes = () => [...document.querySelectorAll<HTMLInputElement>("dialog[open] input.code")].map((c) => c.value);
      const expected: string[][] = [];
      for (const leave of ["Enter", "Tab", "OK"]) {
        await e.click([["button", "主人公名の変更"]]);
        await dialogText("名前変更");
        await e.click([["dialog", "名前変更"], ["textbox", "名前"]]);
        await run(e, () => (document.activeElement as HTMLInputElement).select(), null);
        await e.commit("あ漢い");
        if (leave === "Enter") {
          await e.press("Enter");
          await e.click([["button", "主人公名の変更"]]);
          await dialogText("名前変更");
          expected.push(await run(e, codes, null));
          await e.click(button("名前変更", "キャンセル"));
          continue;
        }
        if (leave === "Tab") { await e.press("Tab"); await e.click(button("名前変更", "OK")); }
        else await e.click(button("名前変更", "OK"));
        await e.click([["button", "主人公名の変更"]]);
        await dialogText("名前変更");
        expect(await run(e, codes, null)).toEqual(expected[0]);
        await e.click(button("名前変更", "キャンセル"));
      }
      // あ, an empty position, い: what Enter gives.
      expect(expected[0][1]).toBe("0");
      expect(expected[0][2]).not.toBe("0");
    });

    test("menus show their access keys and stay on screen; grids are one Tab stop", async () => {
      await start();
      await openFile("menus.dsv", demo);
      await waitValue("LV", (v) => v !== "0");
      const menu = () => {
        const list = document.querySelector<HTMLElement>("[role=menu]:not([hidden])");
        const r = list?.getBoundingClientRect();
        return list && r ? { name: list.getAttribute("aria-label"), left: r.left, right: r.right,
                             width: document.documentElement.clientWidth,
                             separators: list.querySelectorAll("[role=separator]").length } : null;
      };
      expect((await read(e, [["menuitem", "ファイル"]]))?.text).toBe("ファイル(F)");
      await e.press("Alt+f");
      expect(await run(e, menu, null)).toMatchObject({ name: "ファイル", separators: 1 });
      await e.press("Escape");
      // The status grid shows every row at 1280×800.
      expect(await run(e, () => {
        const g = document.querySelector<HTMLElement>("[role=region][aria-label=ステータス]")!;
        return g.scrollHeight - g.clientHeight;
      }, null)).toBeLessThanOrEqual(0);
      await e.click(box("LV"));
      await e.press("ArrowDown");
      expect(await run(e, () => document.activeElement?.getAttribute("aria-label"), null)).toBe("EXP");
      await e.press("Tab");
      expect(await run(e, () => document.activeElement?.closest("[role=region]"), null)).toBeNull();
      await start(360, 740);
      for (const name of ["ファイル", "編集", "セーブ選択", "その他"]) {
        await e.click([["menuitem", name]]);
        const m = await run(e, menu, null);
        expect(m?.left).toBeGreaterThanOrEqual(0);
        expect(m?.right).toBeLessThanOrEqual(m!.width);
        await e.press("Escape");
      }
    });

    test("opens a dropped save and refuses a wrong size at once", async () => {
      await start();
      const dropFile = (f: { name: string; bytes: number[] }) => {
        const dt = new DataTransfer();
        dt.items.add(new File([new Uint8Array(f.bytes)], f.name));
        const main = document.querySelector("main")!;
        main.dispatchEvent(new DragEvent("dragover", { dataTransfer: dt, bubbles: true, cancelable: true }));
        main.dispatchEvent(new DragEvent("drop", { dataTransfer: dt, bubbles: true, cancelable: true }));
      };
      await run(e, dropFile, { name: "dropped.dsv", bytes: [...demo] });
      await waitValue("LV", (v) => v !== "0");
      await run(e, dropFile, { name: "small.dsv", bytes: [...withSize(demo, 100)] });
      expect(await dialogText("Error")).toContain("このセーブデータは対応していません。");
      await e.click(button("Error", "OK"));
    });

    test("keeps the bytes before each download and puts one back", async () => {
      await start();
      await openFile("kept.dsv", demo);
      await waitValue("LV", (v) => v !== "0");
      // Levels the demo save does not hold: a save that changes nothing keeps no second copy.
      await enter("LV", "7");
      await saveByDownload();
      await enter("LV", "8");
      await saveByDownload();
      await command("ファイル", "保存前のデータに戻す");
      const text = await dialogText("保存前のデータに戻す");
      expect(text).toContain("リオ 12時間34分 所持金 123456");
      // The list fills as each version is read and checked.
      await until(e, () => document.querySelectorAll("dialog[open] input[type=radio]").length === 2, null, "two versions");
      const before = await e.downloads();
      // The newest kept version: the file as the first save wrote it.
      await e.click(button("保存前のデータに戻す", "このデータに戻す"));
      expect((await downloadAfter(before)).bytes.equals(cliSet("kept.dsv", demo, ["char.0.lv=7"]))).toBe(true);
      await dialogText("保存前のデータに戻す");
      await e.click(button("保存前のデータに戻す", "OK"));
      await waitValue("LV", (v) => v === "7");
    });

    test("fetches every file once on a first visit, the service worker's too", async () => {
      // A new port: an origin this browser has not seen, with no cache and no worker.
      const fresh = new Site();
      await fresh.start();
      try {
        await e.load(fresh.url, 1280, 800);
        await until(e, () => document.body.dataset.ready === "true", null, "the page");
        await until(e, async () => (await navigator.serviceWorker.ready).active?.state === "activated", null,
                    "the service worker", 30_000);
        await new Promise((r) => setTimeout(r, 500));
        const counts = new Map<string, number>();
        for (const r of fresh.requests) counts.set(r, (counts.get(r) ?? 0) + 1);
        const kept = readdirSync(builtSite).filter((f) => /\.[0-9a-f]{10}\.(js|css|wasm)$/.test(f));
        expect([...counts.keys()]).toEqual(expect.arrayContaining(["GET / 200", "GET /sw.js 200", ...kept.map((f) => `GET /${f} 200`)]));
        // WebKit's automated browser keeps no HTTP cache at all: what its
        // loader fetched (the page, its style and scripts, the icon) the
        // worker fetches again; the core's wasm, which the page fetches
        // itself, the page hands over.
        const twice = name === "webkit" ? (r: string) => !/\.wasm |^GET \/sw\.js |manifest/.test(r) : () => false;
        expect([...counts].filter(([r, n]) => n !== (twice(r) ? 2 : 1))).toEqual([]);
      } finally {
        await fresh.stop();
      }
    });

    test("starts again with no network after the first visit", async () => {
      await start();
      await until(e, async () => (await navigator.serviceWorker.ready).active?.state === "activated", null,
                  "the service worker");
      await site.stop();
      try {
        await start();
        await openFile("offline.dsv", demo);
        await waitValue("LV", (v) => v !== "0");
      } finally {
        await site.start();
      }
    });

    test("a new build deployed over an old one under ordinary caching", async () => {
      const dir = mkdtempSync(join(tmpdir(), "kestrow-deploy-"));
      cpSync(builtSite, dir, { recursive: true });
      const hosted = new Site(dir, "public, max-age=600");
      await hosted.start();
      const scriptNow = () => [...document.scripts].map((s) => s.src.split("/").pop()).join(" ");
      try {
        // Another app of the same origin keeps its cache.
        await e.load(new URL("elsewhere", hosted.url).href, 1280, 800);
        await run(e, async () => { await (await caches.open("another-app")).put("/x", new Response("x")); }, null);
        await e.load(hosted.url, 1280, 800);
        await until(e, () => document.body.dataset.ready === "true", null, "the page");
        await until(e, () => navigator.serviceWorker.controller !== null, null, "the service worker", 30_000);
        const next = deployNewBuild(dir);
        // The page open meanwhile learns of it in one line, and its button loads the new build.
        await run(e, async () => { await (await navigator.serviceWorker.getRegistration())?.update(); }, null);
        await until(e, () => document.querySelector(".update-notice")?.textContent ?? "", null, "the notice");
        await e.click([["status", "新しい版を使えます。読み込み直す"], ["button", "読み込み直す"]]);
        await until(e, (n) => [...document.scripts].some((s) => s.src.endsWith(n)) && document.body.dataset.ready === "true",
                    next, "the new build");
        expect(await run(e, async () => (await caches.keys()).includes("another-app"), null)).toBe(true);
        // Offline, by either name of the page, the new build starts.
        await hosted.stop();
        for (const path of ["", "index.html"]) {
          await e.load(new URL(path, hosted.url).href, 1280, 800);
          await until(e, () => document.body.dataset.ready === "true", null, `the page offline at /${path}`);
          expect(await run(e, scriptNow, null)).toContain(next);
        }
      } finally {
        await hosted.stop();
        rmSync(dir, { recursive: true, force: true });
      }
    });

    test("fits a 360-pixel phone without sideways scroll", async () => {
      await start(360, 740);
      await openFile("phone.dsv", demo);
      await waitValue("LV", (v) => v !== "0");
      const overflow = () => document.documentElement.scrollWidth - document.documentElement.clientWidth;
      expect(await run(e, overflow, null)).toBeLessThanOrEqual(0);
      await e.click([["tab", "アイテム・その他設定"]]);
      expect(await run(e, overflow, null)).toBeLessThanOrEqual(0);
      expect(await run(e, () => innerWidth, null)).toBe(360);
    });
  });
}
