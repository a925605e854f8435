// The scenario table (tests/scenarios/*.json) run in the page, as the window's
// and the core's drivers run it: files in the origin-private file system,
// opened through real FileSystemFileHandles that the test writes to as
// "another program" does, or (a scenario with "handles": false) opened
// through the file input and saved by download. The expected bytes come from
// the command-line tool, so every front end is held to the same bytes.
import { readFileSync, readdirSync } from "node:fs";
import { basename, dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { expect, type Page } from "@playwright/test";
import {
  cell, cliSet, clickCommand, command, demoBytes, dialog, openByPicker, startPage, test, typeInto,
} from "./support";

type Args = string[];
type Ref = string | { from: string; set?: Args[] };
interface Question { regions: string[]; lost: boolean }
interface Step {
  do: string;
  file?: string; in?: string;
  field?: string; value?: number | string; slot?: number;
  set?: Args; poke?: { at: number; hex: string }; size?: number;
  as?: string; on?: boolean; count?: number; days?: number; version?: number;
  asks?: Question[]; answers?: string[]; while_asked?: (Step | null)[]; reports?: string[]; during?: Step;
  times?: number; steps?: Step[];
  shown?: Record<string, number>; versions?: Ref[] | { count: number; newest: Ref[] };
}
interface Scenario {
  name: string; about: string; handles?: boolean;
  files?: Record<string, { from: string; set?: Args[] }>;
  skip?: Record<string, string>; xfail?: Record<string, string>;
  steps: Step[];
}

const here = dirname(fileURLToPath(import.meta.url));
const table = join(here, "../../../tests/scenarios");
const scenarios: Scenario[] = readdirSync(table).filter((f) => f.endsWith(".json")).sort()
  .flatMap((f) => (JSON.parse(readFileSync(join(table, f), "utf8")) as { scenarios: Scenario[] }).scenarios);

const kFront = "page";
const fields: Record<string, { tab: string; label: string }> = {
  money: { tab: "アイテム・その他設定", label: "所持金額" },
  hours: { tab: "アイテム・その他設定", label: "時間" },
  lv: { tab: "キャラクター設定", label: "LV" },
};

// Test hooks, installed before the page's own code runs: a path in the
// private file system as a handle, writes that fail (a full disk), and
// another program's write while the page's own write is under way. The
// test's own writes go around the hooks.
function installHooks(): void {
  type Hooks = {
    __file: (path: string, create: boolean) => Promise<FileSystemFileHandle>;
    __write: (path: string, bytes: number[]) => Promise<void>;
    __failWrites: number;
    __during: { path: string; bytes: number[] } | null;
  };
  const t = window as unknown as Hooks;
  const proto = FileSystemFileHandle.prototype;
  const original = proto.createWritable;
  t.__failWrites = 0;
  t.__during = null;
  t.__file = async (path, create) => {
    let dir = await navigator.storage.getDirectory();
    const parts = path.split("/");
    for (const p of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(p, { create });
    return dir.getFileHandle(parts[parts.length - 1], { create });
  };
  t.__write = async (path, bytes) => {
    const w = await original.call(await t.__file(path, true), { keepExistingData: false });
    await w.write(new Uint8Array(bytes));
    await w.close();
  };
  proto.createWritable = async function (this: FileSystemFileHandle, options?: FileSystemCreateWritableOptions) {
    const w = await original.call(this, options);
    if (t.__failWrites > 0) {
      t.__failWrites--;
      w.write = () => Promise.reject(new DOMException("There is not enough space on the disk.", "QuotaExceededError"));
    } else if (t.__during) {
      const other = t.__during;
      t.__during = null;
      const write = w.write.bind(w);
      let done = false;
      w.write = (async (data: FileSystemWriteChunkType) => {
        await write(data);
        if (!done) { done = true; await t.__write(other.path, other.bytes); }
      }) as typeof w.write;
    }
    return w;
  };
}

class World {
  snapshots = new Map<string, Buffer>();
  virtual = new Map<string, Buffer>();  // without handles: what the user's file holds
  current = "";
  downloads: Buffer[] = [];

  constructor(readonly page: Page, readonly s: Scenario) {}
  get handles(): boolean { return this.s.handles !== false; }

  resolve(ref: Ref): Buffer {
    const r = typeof ref === "string" ? { from: ref } : ref;
    let bytes = r.from === "demo" ? demoBytes() : this.snapshots.get(r.from);
    if (!bytes) throw new Error(`no snapshot ${r.from}`);
    for (const args of r.set ?? []) bytes = cliSet("game.sav", bytes, args);
    return bytes;
  }

  async read(path: string): Promise<Buffer> {
    if (!this.handles) return this.virtual.get(path)!;
    const bytes = await this.page.evaluate(async (path) => {
      const t = window as unknown as { __file: (p: string, c: boolean) => Promise<FileSystemFileHandle> };
      return [...new Uint8Array(await (await (await t.__file(path, false)).getFile()).arrayBuffer())];
    }, path);
    return Buffer.from(bytes);
  }

  async write(path: string, bytes: Buffer): Promise<void> {
    if (!this.handles) { this.virtual.set(path, bytes); return; }
    await this.page.evaluate(({ path, bytes }) =>
      (window as unknown as { __write: (p: string, b: number[]) => Promise<void> }).__write(path, bytes),
    { path, bytes: [...bytes] });
  }

  async otherBytes(step: Step): Promise<{ path: string; bytes: Buffer }> {
    const path = step.file ?? this.current;
    let bytes = await this.read(path);
    if (step.set) bytes = cliSet(basename(path), bytes, step.set);
    if (step.poke) {
      bytes = Buffer.from(bytes);
      Buffer.from(step.poke.hex, "hex").copy(bytes, step.poke.at);
    }
    if (step.size !== undefined) {
      const sized = Buffer.alloc(step.size);
      bytes.copy(sized, 0, 0, Math.min(step.size, bytes.length));
      bytes = sized;
    }
    return { path, bytes };
  }

  // The kept versions of a file, newest first, as the page's store holds them.
  async versions(path: string): Promise<Buffer[]> {
    const virtual = this.handles ? null : [...(this.virtual.get(path) ?? [])];
    const list = await this.page.evaluate(async ({ path, virtual, name }) => {
      const t = window as unknown as { __file: (p: string, c: boolean) => Promise<FileSystemFileHandle> };
      // Opening a database that is not there would make one.
      if (!(await indexedDB.databases()).some((d) => d.name === "kestrowmanda")) return [];
      const db = await new Promise<IDBDatabase>((resolve, reject) => {
        const r = indexedDB.open("kestrowmanda");
        r.onsuccess = () => resolve(r.result);
        r.onerror = () => reject(r.error);
      });
      if (!db.objectStoreNames.contains("files")) { db.close(); return []; }
      const all = <T>(store: string) => new Promise<T[]>((resolve) => {
        const r = db.transaction(store).objectStore(store).getAll();
        r.onsuccess = () => resolve(r.result as T[]);
      });
      type File = { id: number; name: string; handle: FileSystemFileHandle | null; digests: string[] };
      const files = await all<File>("files");
      let id = -1;
      if (virtual) {
        const digest = [...new Uint8Array(await crypto.subtle.digest("SHA-256", new Uint8Array(virtual)))]
          .map((b) => b.toString(16).padStart(2, "0")).join("");
        id = files.find((f) => !f.handle && f.name === name && f.digests.includes(digest))?.id ?? -1;
      } else {
        const handle = await t.__file(path, false);
        for (const f of files) if (f.handle && await f.handle.isSameEntry(handle)) id = f.id;
      }
      const versions = (await all<{ id: number; file: number; sequence: number }>("versions"))
        .filter((v) => v.file === id).sort((a, b) => b.sequence - a.sequence);
      const bytes = db.transaction("bytes").objectStore("bytes");
      const out = await Promise.all(versions.map((v) => new Promise<number[]>((resolve) => {
        const r = bytes.get(v.id);
        r.onsuccess = () => resolve([...new Uint8Array(r.result as ArrayBuffer)]);
      })));
      db.close();
      return out;
    }, { path, virtual, name: basename(path) });
    return list.map((b) => Buffer.from(b));
  }
}

function withIndex(step: Step, i: number): Step {
  return JSON.parse(JSON.stringify(step).replaceAll('"{i}"', String(i)).replaceAll("{i}", String(i))) as Step;
}

function differs(a: Buffer, b: Buffer): string {
  if (a.length !== b.length) return `sizes ${a.length} and ${b.length}`;
  const at: number[] = [];
  for (let i = 0; i < a.length && at.length < 8; i++) if (a[i] !== b[i]) at.push(i);
  return `bytes differ at ${at.join(", ")}`;
}

// A person clicks a tab only when it is not the one shown.
async function selectTab(page: Page, name: string): Promise<void> {
  const tab = page.getByRole("tab", { name });
  if ((await tab.getAttribute("aria-selected")) !== "true") await tab.click();
}

// Answers what the page shows after a command until it is idle again: the
// questions asked, the errors reported (each dismissed with OK), and the
// download report.
async function settle(w: World, step: Step, question: string): Promise<void> {
  const page = w.page;
  const asked: string[] = [];
  const reported: string[] = [];
  for (let guard = 0; guard < 20; guard++) {
    const any = page.getByRole("dialog");
    // Waited for in the page, at every frame: a query by role from outside
    // costs the page more than the command it waits for.
    await page.waitForFunction(() => document.querySelector("dialog[open]") !== null || !document.body.hasAttribute("data-busy"),
                               null, { timeout: 20_000 });
    if ((await any.count()) === 0) break;
    const shown = (await any.first().elementHandle())!;
    const caption = (await any.first().getByRole("heading").first().textContent()) ?? "";
    const text = (await any.first().locator(".message").first().textContent()) ?? "";
    const report = (await any.first().getByRole("button").count()) === 1;
    if (caption === question && !report) {
      const k = asked.length;
      asked.push(text);
      const during = step.while_asked?.[k];
      if (during) { const o = await w.otherBytes(during); await w.write(o.path, o.bytes); }
      await any.first().getByRole("button", { name: step.answers?.[k] ?? "キャンセル", exact: true }).click();
    } else if (caption === "Error") {
      reported.push(text);
      await any.first().getByRole("button", { name: "OK" }).click();
    } else {
      // データ保存 or 保存前のデータに戻す after a download.
      await any.first().getByRole("button", { name: "OK" }).click();
    }
    // Gone, though the next question may already be up.
    await page.waitForFunction((e) => !e.isConnected, shown);
  }
  const expected = step.asks ?? [];
  expect(asked.length, `questions asked: ${JSON.stringify(asked)}`).toBe(expected.length);
  expected.forEach((q, k) => {
    expect(asked[k]).toContain(`（${q.regions.join("、")}）`);
    expect(asked[k].includes("その変更は失われます"), asked[k]).toBe(q.lost);
  });
  const reports = step.reports ?? [];
  expect(reported.length, `reported: ${JSON.stringify(reported)}`).toBe(reports.length);
  reports.forEach((r, k) => expect(reported[k]).toContain(r));
}

async function run(w: World, step: Step): Promise<void> {
  const page = w.page;
  switch (step.do) {
    case "open": {
      w.current = step.file ?? Object.keys(w.s.files ?? { "game.sav": 0 })[0];
      if (w.handles) {
        await page.evaluate(async (path) => {
          const t = window as unknown as { __file: (p: string, c: boolean) => Promise<FileSystemFileHandle> };
          const handle = await t.__file(path, false);
          (window as unknown as { showOpenFilePicker: unknown }).showOpenFilePicker = async () => [handle];
        }, w.current);
        await clickCommand(page, "ファイル", "ファイルを開く");
      } else {
        await openByPicker(page, basename(w.current), w.virtual.get(w.current)!);
      }
      await selectTab(page, "キャラクター設定");
      await expect(cell(page, "LV")).not.toHaveValue("0");
      return;
    }
    case "edit": {
      const f = fields[step.field!];
      await selectTab(page, f.tab);
      await typeInto(page, f.label, String(step.value));
      return;
    }
    case "switch":
      await clickCommand(page, "セーブ選択", `セーブ${step.slot}`);
      return;
    case "other": {
      const o = await w.otherBytes(step);
      await w.write(o.path, o.bytes);
      return;
    }
    case "snapshot":
      w.snapshots.set(step.as!, await w.read(step.file ?? w.current));
      return;
    case "keep": {
      const item = await command(page, "ファイル", "保存前のデータを保管する");
      if ((await item.getAttribute("aria-checked")) !== String(step.on)) await item.click();
      else await page.keyboard.press("Escape");
      return;
    }
    case "fail_writes":
      await page.evaluate((n) => { (window as unknown as { __failWrites: number }).__failWrites = n; }, step.count!);
      return;
    case "clock":
      await page.evaluate((days) => {
        const now = Date.now.bind(Date);
        Date.now = () => now() + days * 86_400_000;
      }, step.days!);
      return;
    case "save":
    case "restore": {
      if (step.during) {
        const o = await w.otherBytes(step.during);
        await page.evaluate((d) => { (window as unknown as { __during: unknown }).__during = d; },
                            { path: o.path, bytes: [...o.bytes] });
      }
      const before = w.downloads.length;
      if (step.do === "save") {
        await clickCommand(page, "ファイル", "データ保存");
        await dialog(page, "保存確認").getByRole("button", { name: "はい" }).click();
      } else {
        await clickCommand(page, "ファイル", "保存前のデータに戻す");
        const box = dialog(page, "保存前のデータに戻す");
        await box.getByRole("radio").nth(step.version! - 1).check();
        await box.getByRole("button", { name: "このデータに戻す" }).click();
      }
      await settle(w, step, step.do === "save" ? "上書き確認" : "保存前のデータに戻す");
      // A download is the file the user then puts in place of the old one.
      if (!w.handles && !step.reports?.length) await expect.poll(() => w.downloads.length, { intervals: [10, 20, 50] }).toBeGreaterThan(before);
      if (!w.handles && w.downloads.length > before) w.virtual.set(w.current, w.downloads[w.downloads.length - 1]);
      return;
    }
    case "repeat":
      for (let i = 1; i <= step.times!; i++) for (const s of step.steps!) await run(w, withIndex(s, i));
      return;
    case "expect": {
      const path = step.in ?? w.current;
      if (step.file !== undefined) {
        const now = await w.read(path);
        const want = w.resolve(step.file);
        expect(now.equals(want), `${path}: ${differs(now, want)}`).toBe(true);
      }
      for (const [field, value] of Object.entries(step.shown ?? {})) {
        const f = fields[field];
        await selectTab(page, f.tab);
        await expect(cell(page, f.label)).toHaveValue(String(value));
      }
      if (step.versions !== undefined) {
        const kept = await w.versions(path);
        const want = Array.isArray(step.versions) ? step.versions : step.versions.newest;
        if (Array.isArray(step.versions)) expect(kept.length, `${path}: versions`).toBe(want.length);
        else expect(kept.length, `${path}: versions`).toBe(step.versions.count);
        want.forEach((ref, k) => {
          const bytes = w.resolve(ref);
          expect(kept[k]?.equals(bytes), `${path}: version ${k + 1}: ${kept[k] ? differs(kept[k], bytes) : "missing"}`)
            .toBe(true);
        });
      }
      return;
    }
    default:
      throw new Error(`unknown step ${step.do}`);
  }
}

// Each scenario starts from a page and a browser profile of its own, so that
// they may run side by side (as many as the runner has workers).
test.describe.configure({ mode: "parallel" });
for (const s of scenarios) {
  test(s.name, async ({ page }) => {
    test.skip(s.skip?.[kFront] !== undefined, s.skip?.[kFront]);
    if (s.xfail?.[kFront]) test.fail(true, s.xfail[kFront]);
    const w = new World(page, s);
    await page.addInitScript(installHooks);
    page.on("download", (d) => void d.path().then((p) => w.downloads.push(readFileSync(p))));
    await startPage(page, { picker: w.handles });
    const files = s.files ?? { "game.sav": { from: "demo" } };
    for (const [path, ref] of Object.entries(files)) {
      const bytes = w.resolve(ref);
      w.snapshots.set(path, bytes);
      await w.write(path, bytes);
    }
    for (const step of s.steps) await run(w, step);
  });
}
