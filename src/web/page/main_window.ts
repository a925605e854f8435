// The main window: the menu bar and the two pages, and the flows that move a
// save between the file and the editors. The editors' Show and Commit run in
// the window's order (open: the three Shows; slot switch: the three Commits
// into the slot being left, then the Shows; save: the Commits, then the
// completion flags), so the same steps give the same bytes.
import {
  arg, Box, type Consent, type Core, type FilePiece, type SavePlan, type SaveSession, type SaveVerdicts, type Tables,
  type Texts, type VersionCodes,
} from "./core";
import { CharacterPage } from "./character_page";
import { ask, dialogOpen, report } from "./dialogs";
import { commandName, el, setEnabled } from "./dom";
import {
  download, type Drop, droppedItem, mayWrite, type OpenedFile, type Opening, pickFile, readHandle, readLaunched,
  setSizeRule, takeDrop, writeInPlace,
} from "./file_access";
import { ItemPage } from "./item_page";
import { type Command, MenuBar } from "./menus";
import { renameDialog } from "./rename_dialog";
import { restoreDialog, versionTime } from "./restore_dialog";
import {
  askPersistence, fileRecord, type Kept, keepVersion, type KeptFile, knownBytes, listVersions, persistent, readVersion,
  setHasher, settleVersions, StoreError,
} from "./versions";

const kKeepVersionsKey = "keepVersions";

type Piece = FilePiece;

export class MainWindow {
  readonly element: HTMLElement;
  private session: SaveSession;
  private file: OpenedFile | null = null;
  private slot = 0;
  private currentCharacter = 0;
  private currentCategory = 0;
  private copiedCharacter = 0;
  private pasteAvailable = false;
  private undoAvailable = false;
  private heroName: number[];
  private queue: Promise<void> = Promise.resolve();
  private pending = 0;
  private unsaved = false;

  private menu!: MenuBar;
  private menuOpen!: Command;
  private menuSave!: Command;
  private menuKeepVersions!: Command;
  private menuRestore!: Command;
  private menuUndo!: Command;
  private menuCopy!: Command;
  private menuPaste!: Command;
  private menuSelSav: Command[] = [];
  private menuEvent: Command[] = [];
  private tabs: HTMLButtonElement[] = [];
  private panels: HTMLElement[] = [];
  readonly chara: CharacterPage;
  readonly items: ItemPage;

  // The codes of the core's save plan and version rules.
  private readonly verdicts: SaveVerdicts;
  private readonly codes: VersionCodes;

  constructor(private readonly core: Core, private readonly tables: Tables,
              private readonly T: Texts) {
    this.verdicts = core.saveVerdicts();
    this.codes = core.versionCodes();
    this.session = new core.SaveSession();
    setSizeRule((size) => core.fileSizeQualifies(size));
    setHasher((bytes) => core.sha256(bytes));
    this.heroName = new Array(tables.heroNameLength).fill(0);
    this.element = el("div", { class: "window" });
    this.chara = new CharacterPage(core, tables, T);
    this.items = new ItemPage(core, tables, T, () => this.currentCategory);
    this.createMenus();
    this.createTabs();
    this.connect();
    this.selectTab(0);
    this.resetToNoFile();
  }

  // --- Construction --------------------------------------------------------------------

  private createMenus(): void {
    const T = this.T;
    this.menu = new MenuBar(T.Title);
    const file = this.menu.addMenu(T.MenuFile);
    this.menuOpen = file(T.MenuOpen, { shortcut: "Control+O" }, () => void this.menuOpenClick());
    this.menuSave = file(T.MenuSave, { shortcut: "Control+S" }, () => void this.menuSaveClick());
    this.menu.addSeparator(0);
    this.menuKeepVersions = file(T.MenuKeepVersions, { checkable: true }, () =>
      localStorage.setItem(kKeepVersionsKey, String(this.menuKeepVersions.checked)));
    this.menuKeepVersions.checked = localStorage.getItem(kKeepVersionsKey) !== "false";
    this.menuRestore = file(T.MenuRestore, {}, () => void this.menuRestoreClick());
    const edit = this.menu.addMenu(T.MenuEdit);
    this.menuUndo = edit(T.MenuUndo, { shortcut: "Control+U" }, () => this.menuUndoClick());
    this.menu.addSeparator(1);
    this.menuCopy = edit(T.MenuCopy, { shortcut: "Control+R" }, () => this.menuCopyClick());
    this.menuPaste = edit(T.MenuPaste, { shortcut: "Control+W" }, () => this.menuPasteClick());
    const slots = this.menu.addMenu(T.MenuSelSav);
    this.menuSelSav = [T.MenuSelSav1, T.MenuSelSav2].map((c, i) =>
      slots(c, { checkable: true }, () => this.menuSelSavClick(i + 1)));
    const other = this.menu.addMenu(T.MenuOther);
    this.menuEvent = [T.MenuEvent1, T.MenuEvent2, T.MenuEvent3, T.MenuEvent4].map((c) =>
      other(c, { checkable: true }, () => this.edited()));
  }

  private createTabs(): void {
    const list = el("div", { role: "tablist", class: "tabs" });
    const pages = [this.chara.element, this.items.element];
    [this.T.TabCharacter, this.T.TabItems].forEach((caption, i) => {
      const tab = el("button", { type: "button", role: "tab", id: `tab${i + 1}`, "aria-controls": `page${i + 1}` },
                     caption.trim());
      tab.addEventListener("click", () => this.selectTab(i));
      tab.addEventListener("keydown", (e) => {
        if (e.key === "ArrowRight" || e.key === "ArrowLeft") { this.selectTab(1 - i); this.tabs[1 - i].focus(); }
      });
      this.tabs.push(tab);
      list.append(tab);
      const panel = el("section", { role: "tabpanel", id: `page${i + 1}`, "aria-labelledby": `tab${i + 1}` });
      panel.append(pages[i]);
      this.panels.push(panel);
    });
    // The title is the window's caption: it names the page, the bar shows the menus.
    const header = el("header", {}, el("h1", { class: "visually-hidden" }, this.T.Title), this.menu.element);
    this.element.append(header, el("main", {}, list, ...this.panels));
  }

  private selectTab(index: number): void {
    this.tabs.forEach((t, i) => {
      t.setAttribute("aria-selected", String(i === index));
      t.tabIndex = i === index ? 0 : -1;
      this.panels[i].hidden = i !== index;
    });
  }

  private connect(): void {
    const c = this.chara;
    c.cmbChara.addEventListener("change", () => this.cmbCharaClick());
    c.btnSetStatus.forEach((b, i) => b.addEventListener("click", () => this.btnSetStatusClick(i + 1)));
    c.chkSkilSet.addEventListener("change", () => this.updateEnabledStates());
    const it = this.items;
    it.cmbItemSet.addEventListener("change", () => this.selectInventoryCategory());
    it.btnSetItem.addEventListener("click", () => this.setAllCounts());
    it.btnRename.addEventListener("click", () => void this.btnRenameClick());
    it.clstMember.addEventListener("keydown", (e) => this.clstMemberKeyDown(e));

    // The menu shortcuts work wherever the focus is; a disabled command's key
    // does nothing, and never reaches the browser (Ctrl+R would reload the page
    // and drop every edit).
    // While a dialog is up the key does nothing, and still never reaches the browser.
    document.addEventListener("keydown", (e) => {
      if (!e.ctrlKey || e.altKey || e.shiftKey || e.metaKey) return;
      const command = ({ o: this.menuOpen, s: this.menuSave, u: this.menuUndo, r: this.menuCopy, w: this.menuPaste } as
        Record<string, Command | undefined>)[e.key.toLowerCase()];
      if (!command) return;
      e.preventDefault();
      if (command.enabled && !dialogOpen()) command.element.click();
    });

    // Leaving with unsaved edits asks first: a reload, a back gesture or a
    // phone's discarded tab would drop them without a word.
    for (const type of ["input", "change"]) this.element.addEventListener(type, () => this.edited());
    window.addEventListener("beforeunload", (e) => {
      if (!this.open || !this.unsaved) return;
      e.preventDefault();
      e.returnValue = "";
    });

    // A dropped save opens as one chosen in the open dialog does.
    document.addEventListener("dragover", (e) => {
      e.preventDefault();
      const ok = !dialogOpen() && droppedItem(e.dataTransfer) !== null;
      if (e.dataTransfer) e.dataTransfer.dropEffect = ok ? "copy" : "none";
    });
    document.addEventListener("drop", (e) => {
      e.preventDefault();
      if (!dialogOpen()) this.openDrop(takeDrop(e.dataTransfer));
    });
  }

  // A drop taken by takeDrop, here or before the window was there.
  openDrop(drop: Drop): void {
    if (drop === "no file") void this.run(() => this.reportError(this.T.WebDropNoFile));
    else if (drop) void this.run(async () => this.openOpening(await drop.catch(() => "unreadable" as const)));
  }

  // One flow at a time: a command given while another runs (a second click,
  // a key, a drop) runs after it, never alongside it and never dropped. Every
  // flow ends its busy state, and one that fails says so.
  private run(work: () => Promise<void> | void): Promise<void> {
    this.pending++;
    document.body.dataset.busy = "true";
    const next = this.queue.then(async () => {
      try {
        await work();
      } catch (e) {
        await this.reportError(this.failureText(e));
      } finally {
        if (--this.pending === 0) delete document.body.dataset.busy;
      }
    });
    this.queue = next;
    return next;
  }

  // What went wrong, in the window's words, with the browser's below.
  private failureText(e: unknown): string {
    const T = this.T;
    if (e instanceof StoreError) return `${T.MsgStoreDamaged}\n${this.reason(e)}`;
    if (e instanceof ReadError) return `${T.MsgReadFailed}\n${this.reason(e)}`;
    return `${T.WebFailed}\n${this.reason(e)}`;
  }

  private reason(e: unknown): string {
    if (e instanceof StoreError && e.timedOut) return this.T.WebStoreNoAnswer;
    return String(e instanceof ReadError ? e.cause : e);
  }

  // --- States --------------------------------------------------------------------------

  private get open(): boolean { return this.file !== null; }

  private edited(): void { if (this.open) this.unsaved = true; }

  private resetToNoFile(): void {
    this.slot = 0;
    this.currentCharacter = 0;
    this.currentCategory = 0;
    this.file = null;
    this.pasteAvailable = false;
    this.undoAvailable = false;
    for (const m of this.menuEvent) m.checked = false;
    this.items.cmbItemSet.selectedIndex = 0;
    this.chara.cmbChara.selectedIndex = 0;
    this.chara.chkSkilSet.checked = false;
    this.chara.optSkil[0].checked = true;
    this.items.editCharaName.value = "";
    for (const m of this.items.members) m.checked = false;
    for (const s of this.chara.cmbSoubi) s.selectedIndex = 0;
    for (const b of this.items.boxes) b.text = "0";
    this.chara.grid.setValues(this.tables.status.map(() => 0));
    this.setCategoryRows(0);
    this.updateEnabledStates();
  }

  private updateEnabledStates(): void {
    const open = this.open;
    this.menuSave.enabled = open;
    this.menuCopy.enabled = open;
    this.menuPaste.enabled = open && this.pasteAvailable;
    this.menuUndo.enabled = open && this.undoAvailable;
    this.menuSelSav.forEach((m, s) => {
      m.enabled = open && this.session.present(s);
      m.checked = open && s === this.slot;
    });
    for (const m of this.menuEvent) m.enabled = open;
    for (const b of this.chara.btnSetStatus) setEnabled(b, open);
    setEnabled(this.items.btnRename, open);
    setEnabled(this.items.btnSetItem, open);
    setEnabled(this.items.cmbItemSet, open);
    setEnabled(this.chara.cmbChara, open);
    for (const s of this.chara.cmbSoubi) setEnabled(s, open);
    setEnabled(this.chara.chkSkilSet, open);
    for (const o of this.chara.optSkil) setEnabled(o, open && this.chara.chkSkilSet.checked);
  }

  // Ends an edit in progress, so that its clamped value is in its cell before
  // a command reads the cells.
  private finishEdits(): void {
    this.chara.grid.finishEdit();
    this.items.grid.finishEdit();
  }

  private reportError(text: string): Promise<void> { return report(this.T.ErrorCaption, text, this.T.Ok); }

  // --- File, slot and save -------------------------------------------------------------

  // The file dialog is not part of a flow: a browser that never says it was
  // cancelled must not leave the page busy.
  private async menuOpenClick(): Promise<void> {
    const opening = await pickFile(this.T.SaveFileFilter);
    if (opening) await this.run(() => this.openOpening(opening));
  }

  // A save the file manager opened with the installed page.
  openLaunched(handle: FileSystemFileHandle): Promise<void> {
    return this.run(async () => this.openOpening(await readLaunched(handle)));
  }

  private async openOpening(opening: Opening): Promise<void> {
    if (opening === "unreadable") await this.reportError(this.T.MsgReadFailed);
    else if (opening) await this.openSaveFile(opening);
  }

  async openSaveFile(opened: OpenedFile): Promise<void> {
    this.finishEdits();
    const problem = this.session.open(opened.name, opened.bytes);
    if (problem !== 0) {
      await this.reportError(this.core.openProblemText(problem));
      this.resetToNoFile();
      this.tabs.find((t) => t.tabIndex === 0)?.focus();
      return;
    }
    opened.opened ??= opened.bytes;
    this.chara.fillEquipmentLists();
    this.file = opened;
    this.unsaved = false;
    this.slot = this.session.firstPresentSlot();
    this.pasteAvailable = false;
    this.undoAvailable = false;
    for (const m of this.menuEvent) m.checked = false;
    this.updateEnabledStates();
    this.showCharacter();
    this.showProgress();
    this.showInventory();
  }

  private menuSelSavClick(tag: number): void {
    const slot = tag - 1;
    if (!this.open || slot === this.slot) { this.updateEnabledStates(); return; }
    this.finishEdits();
    this.commitCharacter();
    this.commitInventory();
    this.commitProgress();
    this.pasteAvailable = false;
    this.undoAvailable = false;
    this.slot = slot;
    this.updateEnabledStates();
    this.showCharacter();
    this.showProgress();
    this.showInventory();
  }

  private async menuSaveClick(): Promise<void> {
    await this.run(async () => {
      this.finishEdits();
      const file = this.file;
      if (!file) { await this.reportError(this.T.MsgNoSlotToSave); return; }
      const T = this.T;
      const question = arg(T.SaveQuestion, this.slot + 1);
      if ((await ask(T.SaveCaption, question, [T.WebYes, T.WebNo], 0, 1)) !== 0) return;
      performance.mark("kestrow-save-start");
      this.commitCharacter();
      this.commitInventory();
      this.commitProgress();
      const flags = this.menuEvent.map((m) => m.checked);
      if (file.handle && await mayWrite(file.handle)) await this.saveInPlace(file, file.handle, flags);
      else await this.saveAsDownload(file, flags);
    });
  }

  // Whether a write of this kind keeps the file as it is first (a restore
  // always does, a save as 保存前のデータを保管する says).
  private keepsFirst(kind: number): boolean {
    return this.core.keepsCurrentFirst(kind, this.menuKeepVersions.checked, false, true);
  }

  // The record of the file's kept versions: by its handle, or by its name,
  // size and the bytes it was opened with.
  private async recordOf(file: OpenedFile): Promise<KeptFile> {
    file.record ??= await fileRecord(file.name, file.handle, file.opened ?? file.bytes);
    askPersistence();
    return file.record;
  }

  // Keeps bytes as the file's newest version before a write, or says why it could not.
  private async tryKeep(file: OpenedFile, bytes: Uint8Array): Promise<Kept | { failed: string }> {
    try {
      return await keepVersion(this.core, await this.recordOf(file), bytes);
    } catch (e) {
      return { failed: this.reason(e) };
    }
  }

  // The same before a save; null when keeping failed, which has then been reported.
  private async keepFirst(file: OpenedFile, bytes: Uint8Array): Promise<Kept | null> {
    const kept = await this.tryKeep(file, bytes);
    if (!("failed" in kept)) return kept;
    await this.reportError(`${this.T.MsgVersionNotKept}\n${kept.failed}\n${this.T.TurnOffVersionsHint}`);
    return null;
  }

  // After the write a version was kept for, as the core's rules say (a
  // failure to prune only leaves one more).
  private async settle(file: OpenedFile, kept: Kept | null, end: number): Promise<void> {
    if (file.record) await settleVersions(this.core, file.record, kept, end).catch(() => {});
  }

  // The file is read again and the core's save plan decides what to do with
  // its bytes, as the window's save does: refuse another size or another
  // game's save, ask about a change this save would write over, take over one
  // elsewhere that was not edited here, and what exactly to write.
  private async saveInPlace(file: OpenedFile, handle: FileSystemFileHandle, flags: boolean[]): Promise<void> {
    let consent: Consent = noConsent;
    for (;;) {
      const now = await this.readForWrite(handle);
      if (!now) return;
      const plan = this.session.planSave(this.slot, flags, now.bytes, consent);
      if (plan.verdict === this.verdicts.ask) {
        const answer = await this.askOverwrite(plan.ask);
        if (answer === 0) { consent = plan.consent; continue; }
        if (answer === 1) await this.openSaveFile({ ...now, record: file.record, opened: file.opened });
        return;
      }
      if (plan.verdict !== this.verdicts.write) { await this.reportError(this.refusalText(plan)); return; }
      const keep = this.keepsFirst(this.codes.save);
      const kept = keep ? await this.keepFirst(file, now.bytes) : null;
      if (keep && !kept) return;
      const expected = applyPieces(now.bytes, plan.pieces);
      const result = await this.writeChecked(file, handle, plan.pieces, now.bytes, expected, kept);
      // Another program wrote meanwhile: planned again on its bytes.
      if (result === "changed") continue;
      if (result === "failed") return;
      await this.settle(file, kept, this.codes.confirmed);
      this.written(file, expected);
      return;
    }
  }

  // 上書き確認, in the window's words: 0 上書き保存, 1 開き直す, 2 キャンセル
  // (also Enter and Esc).
  private askOverwrite(regions: number): Promise<number> {
    const T = this.T;
    return ask(T.ChangedCaption, arg(T.ChangedQuestion, this.regionsText(regions)), [T.Overwrite, T.Reopen, T.Cancel], 2);
  }

  private refusalText(plan: SavePlan): string {
    return plan.verdict === this.verdicts.noSlot ? this.T.MsgNoSlotToSave : this.T.MsgFileChanged;
  }

  // The write read back: the session takes what the plan said it now knows,
  // and what it took over from the file is shown where it shows.
  private written(file: OpenedFile, bytes: Uint8Array): void {
    if (this.session.saveWritten()) this.updateEnabledStates();
    file.bytes = bytes;
    this.unsaved = false;
    performance.measure("kestrow-save", "kestrow-save-start");
  }

  // The file as it is now, or null when that failed (and was reported).
  private async readForWrite(handle: FileSystemFileHandle): Promise<OpenedFile | null> {
    try {
      return await readHandle(handle);
    } catch (e) {
      const gone = e instanceof DOMException && e.name === "NotFoundError";
      await this.reportError(`${gone ? this.T.MsgCannotOpenForWrite : this.T.MsgReadFailed}\n${String(e)}`);
      return null;
    }
  }

  // Writes and reads back; "changed" when another program wrote the file
  // since `before` was read (nothing written, the version kept for it taken
  // back), "failed" when the write failed (reported, saying in what state the
  // file is).
  private async writeChecked(file: OpenedFile, handle: FileSystemFileHandle, pieces: FilePiece[], before: Uint8Array,
                             expected: Uint8Array, kept: Kept | null,
                             wholeFile = false): Promise<"written" | "changed" | "failed"> {
    const T = this.T;
    try {
      const stillAsRead = async () => sameBytes((await readHandle(handle)).bytes, before);
      if ((await writeInPlace(handle, pieces, { wholeFile, stillAsRead })) === "changed") {
        await this.settle(file, kept, this.codes.leftAsItWas);
        return "changed";
      }
      const back = await readHandle(handle);
      if (!sameBytes(back.bytes, expected)) throw new Error("the file did not read back as written");
      return "written";
    } catch (e) {
      const back = await readHandle(handle).catch(() => null);
      const asBefore = back !== null && sameBytes(back.bytes, before);
      await this.settle(file, kept, asBefore ? this.codes.leftAsItWas : this.codes.maybeDamaged);
      let text = `${T.MsgWriteFailed}\n${String(e)}\n`;
      if (asBefore) text += T.MsgRolledBack;
      else text += `${T.MsgPossiblyDamaged}\n` +
        (kept ? arg(T.MsgRestoreFromVersion, versionTime(kept.version.time)) : T.MsgNoVersionToRestore);
      await this.reportError(text);
      return "failed";
    }
  }

  // The page's last known bytes of the file are what the download replaces.
  private async saveAsDownload(file: OpenedFile, flags: boolean[]): Promise<void> {
    const plan = this.session.planSave(this.slot, flags, file.bytes, noConsent);
    if (plan.verdict !== this.verdicts.write) { await this.reportError(this.refusalText(plan)); return; }
    const bytes = applyPieces(file.bytes, plan.pieces);
    const keep = this.keepsFirst(this.codes.save);
    const kept = keep ? await this.keepFirst(file, file.bytes) : null;
    if (keep && !kept) return;
    download(file.name, bytes);
    if (file.record || keep) {
      await knownBytes(await this.recordOf(file), bytes);
      await this.settle(file, kept, this.codes.confirmed);
    }
    this.written(file, bytes);
    await report(commandName(this.T.MenuSave), arg(this.T.WebDownloaded, file.name), this.T.Ok);
  }

  private regionsText(regions: number): string {
    const r = this.tables.regions;
    const names: string[] = [];
    if (regions & r.header) names.push(this.T.RegionHeader);
    if (regions & r.common) names.push(this.T.RegionCommon);
    if (regions & r.slot1) names.push(this.T.RegionSlot1);
    if (regions & r.slot2) names.push(this.T.RegionSlot2);
    return names.join(this.T.RegionSeparator);
  }

  // Puts a kept version back: over the file where the page may write it,
  // else as a download. The state before the restore is always kept first,
  // whatever 保存前のデータを保管する says, so that a restore can be undone.
  private async menuRestoreClick(): Promise<void> {
    let target = this.file;
    if (!target) {
      const picked = await pickFile(this.T.SaveFileFilter);
      if (picked === "unreadable") { await this.run(() => this.reportError(this.T.MsgReadFailed)); return; }
      if (!picked) return;
      target = picked;
    }
    const chosenFile = target;
    await this.run(() => this.restore(chosenFile));
  }

  private async restore(target: OpenedFile): Promise<void> {
    const T = this.T;
    this.finishEdits();
    const record = await this.recordOf(target);
    const versions = await listVersions(this.core, record);
    if (!versions.length) { await report(T.RestoreCaption, T.RestoreNoVersions, T.Ok); return; }
    // A damaged version is listed as such, never with what its altered bytes say.
    const checked = await Promise.all(versions.map((v) => readVersion(v)));
    const chosen = await restoreDialog(this.core, T, target.name, versions,
                                       checked.map((c) => ("error" in c ? null : c.bytes)), await persistent());
    if (!chosen) return;
    const read = checked[versions.indexOf(chosen)];
    if ("error" in read) { await this.reportError(T.MsgVersionDamaged); return; }
    const handle = target.handle && await mayWrite(target.handle) ? target.handle : null;
    // Asked when no version of the file as it is can be kept: restoring
    // without keeping loses exactly the bytes the question named.
    let keepFailure = "";
    let withoutKeeping = false;
    let onlyOver: Uint8Array | null = null;
    for (;;) {
      const now = handle ? await this.readForWrite(handle) : target;
      if (!now) return;
      if (onlyOver && !sameBytes(onlyOver, now.bytes)) {
        if (!(await this.askRestoreWithoutKeeping(target.name, keepFailure, now.bytes))) return;
        onlyOver = now.bytes;
      }
      let kept: Kept | null = null;
      if (this.core.keepsCurrentFirst(this.codes.restore, this.menuKeepVersions.checked, withoutKeeping, true)) {
        const k = await this.tryKeep(target, now.bytes);
        if ("failed" in k) {
          keepFailure = k.failed;
          if (!(await this.askRestoreWithoutKeeping(target.name, keepFailure, now.bytes))) return;
          withoutKeeping = true;
          onlyOver = now.bytes;
          continue;
        }
        kept = k;
      }
      if (!handle) {
        download(target.name, read.bytes);
        await knownBytes(record, read.bytes);
        await this.settle(target, kept, this.codes.confirmed);
        await this.openSaveFile({ name: target.name, bytes: read.bytes, handle: null, record, opened: target.opened });
        await report(T.RestoreCaption, arg(T.WebDownloaded, target.name), T.Ok);
        return;
      }
      const result = await this.writeChecked(target, handle, [{ position: 0, data: read.bytes }], now.bytes,
                                             read.bytes, kept, true);
      if (result === "failed") return;
      if (result === "changed") {
        // Written meanwhile by another program: the kept version holds its old
        // bytes only, so nothing was written.
        if (withoutKeeping) continue;
        const again = await ask(T.RestoreCaption, T.RestoreChangedQuestion, [T.RestoreButton, T.Cancel], 1);
        if (again !== 0) return;
        continue;
      }
      await this.settle(target, kept, this.codes.confirmed);
      await this.openSaveFile({ ...(await readHandle(handle)), record, opened: target.opened });
      return;
    }
  }

  // 今のデータを保管せずに戻しますか？, naming what would be lost; true: 保管せずに戻す.
  private async askRestoreWithoutKeeping(name: string, reason: string, current: Uint8Array): Promise<boolean> {
    const T = this.T;
    const slots = this.core.slotSummaryTexts(name, current);
    const headers = [T.RestoreSlot1Header, T.RestoreSlot2Header];
    const lost = slots.length ? slots.map((t, s) => arg(T.RestoreLostSlot, headers[s], t)).join("\n") : T.RestoreNotASave;
    return (await ask(T.RestoreCaption, arg(T.RestoreWithoutKeepingQuestion, reason, lost),
                      [T.RestoreWithoutKeepingButton, T.Cancel], 1)) === 0;
  }

  // --- Character: status, equipment, skills --------------------------------------------

  private showCharacter(): void {
    // A chosen skill operation belongs to the character it was chosen for.
    this.chara.optSkil[0].checked = true;
    this.chara.chkSkilSet.checked = false;
    this.updateEnabledStates();
    this.chara.grid.setValues(this.session.statuses(this.slot, this.currentCharacter));
    this.session.equipment(this.slot, this.currentCharacter).forEach((index, p) => {
      this.chara.cmbSoubi[p].selectedIndex = index;
    });
  }

  private commitCharacter(): void {
    this.session.commitCharacter(this.slot, this.currentCharacter, this.chara.grid.values(), this.chara.lists(),
                                 this.chara.skillOperation());
  }

  private cmbCharaClick(): void {
    const chosen = this.chara.cmbChara.selectedIndex;
    if (chosen === this.currentCharacter) return;
    if (this.open) this.commitCharacter();
    this.currentCharacter = chosen;
    if (this.open) this.showCharacter();
  }

  private btnSetStatusClick(tag: number): void {
    // An edit still open would put its text back over the preset when it ends.
    this.chara.grid.finishEdit();
    this.chara.grid.setValues(this.core.preset(tag));
    this.edited();
  }

  // --- Copy, paste, undo -----------------------------------------------------------------

  private menuCopyClick(): void {
    if (!this.open) return;
    this.finishEdits();
    this.commitCharacter();
    this.copiedCharacter = this.currentCharacter;
    this.undoAvailable = false;
    this.pasteAvailable = true;
    this.updateEnabledStates();
  }

  // Shows the copied character's record as the image holds it now, in the
  // controls of the character shown; it becomes that character's at its next commit.
  private menuPasteClick(): void {
    if (!this.open || !this.pasteAvailable) return;
    this.finishEdits();
    const shown = this.currentCharacter;
    this.currentCharacter = this.copiedCharacter;
    this.showCharacter();
    this.currentCharacter = shown;
    this.undoAvailable = true;
    this.edited();
    this.updateEnabledStates();
  }

  private menuUndoClick(): void {
    if (!this.open || !this.undoAvailable) return;
    this.finishEdits();
    this.showCharacter();
    this.undoAvailable = false;
    this.updateEnabledStates();
  }

  // --- Inventory -----------------------------------------------------------------------------

  private showInventory(): void {
    this.items.grid.setValues(this.session.counts(this.slot, this.currentCategory));
  }

  private commitInventory(): void {
    this.session.commitCounts(this.slot, this.currentCategory, this.items.grid.values());
  }

  private setCategoryRows(index: number): void {
    const c = this.tables.categories[index];
    this.items.grid.setRows(c.names.map((label) => ({ label, max: c.max, digits: c.digits })));
    this.items.grid.scrollToTop();
  }

  private selectInventoryCategory(): void {
    const chosen = this.items.cmbItemSet.selectedIndex;
    if (chosen === this.currentCategory || chosen < 0) return;
    if (this.open) this.commitInventory();
    this.currentCategory = chosen;
    // The bulk count follows the category's range; its box's rule runs only
    // when its text changes, so it runs here.
    const bulk = this.items.boxes[Box.BulkCount];
    bulk.text = bulk.text;
    this.setCategoryRows(chosen);
    if (this.open) this.showInventory();
  }

  // Fills the grid only; the counts reach the slot with the next commit.
  private setAllCounts(): void {
    this.items.grid.finishEdit();
    this.items.grid.setAll(this.items.boxes[Box.BulkCount].text);
    this.edited();
  }

  // --- Money, play time, action count, hero name, party ----------------------------------------

  private showProgress(): void {
    const p = this.session.progress(this.slot);
    // The boxes' tags are the scalar fields' places in the core's table.
    p.scalars.forEach((value, tag) => { this.items.boxes[tag].text = String(value); });
    this.heroName = p.heroName;
    this.items.editCharaName.value = p.heroNameText;
    p.party.forEach((member, c) => { this.items.members[c].checked = member; });
  }

  private commitProgress(): void {
    // The indices are what is saved, never the name box's text.
    this.session.commitProgress(this.slot, this.items.boxTexts(), this.heroName, this.items.party());
  }

  // F11 ticks everybody, F12 nobody; without a file the list is left alone.
  private clstMemberKeyDown(e: KeyboardEvent): void {
    if (!this.open || (e.key !== "F11" && e.key !== "F12")) return;
    e.preventDefault();
    for (const m of this.items.members) m.checked = e.key === "F11";
  }

  private async btnRenameClick(): Promise<void> {
    if (!this.open) return;
    const result = await renameDialog(this.core, this.tables, this.T, this.heroName, this.items.editCharaName.value);
    if (!result) return;
    this.heroName = result.indices;
    this.items.editCharaName.value = result.text;
    this.edited();
  }
}

// A file that could not be read, with the browser's reason.
class ReadError extends Error {
  constructor(readonly cause: unknown) { super(String(cause)); }
}

// Agrees to nothing: no question has been answered 上書き保存 yet.
const noConsent: Consent = { regions: 0, seen: new Uint8Array() };

function applyPieces(bytes: Uint8Array, pieces: FilePiece[]): Uint8Array {
  const out = bytes.slice();
  for (const p of pieces) out.set(p.data, p.position);
  return out;
}

function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  return a.length === b.length && a.every((v, i) => v === b[i]);
}
