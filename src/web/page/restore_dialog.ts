// 保存前のデータに戻す: the kept versions of one file, newest first, with each
// slot's hero name, play time and money; one is chosen to be put back.
import { arg, type Core, type Texts } from "./core";
import { el, newId } from "./dom";
import { showModal } from "./dialogs";
import type { KeptVersion } from "./versions";

function two(n: number): string { return String(n).padStart(2, "0"); }

export function versionTime(ms: number): string {
  const d = new Date(ms);
  return `${d.getFullYear()}/${two(d.getMonth() + 1)}/${two(d.getDate())} ` +
    `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}

// bytes: each version's, checked, or null where it is damaged. persistent:
// whether the browser keeps the versions when space runs short; when it does
// not say so, the dialog says they may go.
export function restoreDialog(core: Core, T: Texts, fileName: string, versions: KeptVersion[],
                              bytes: (Uint8Array | null)[], persistent: boolean): Promise<KeptVersion | null> {
  return new Promise((resolve) => {
    const titleId = newId("caption");
    const dialog = el("dialog", { "aria-labelledby": titleId, class: "box restore-dialog" });
    const table = el("table", { class: "versions" });
    table.append(el("thead", {}, el("tr", {},
      el("th", { scope: "col" }, T.RestoreTimeHeader),
      el("th", { scope: "col" }, T.RestoreSlot1Header),
      el("th", { scope: "col" }, T.RestoreSlot2Header))));
    const body = el("tbody");
    const group = newId("version");
    const radios = versions.map((v, i) => {
      const id = newId("v");
      const radio = el("input", { type: "radio", name: group, id, checked: i === 0 });
      const checked = bytes[i];
      const texts = checked ? core.slotSummaryTexts(v.name, checked) : [];
      const cells = texts.length ? texts.map((t) => el("td", {}, t))
        : [el("td", { colspan: 2 }, checked ? T.RestoreNotASave : T.RestoreDamaged)];
      body.append(el("tr", {}, el("td", {}, radio, el("label", { for: id }, versionTime(v.time))), ...cells));
      return radio;
    });
    table.append(body);

    let chosen: KeptVersion | null = null;
    const restore = el("button", { type: "button" }, T.RestoreButton);
    restore.addEventListener("click", () => {
      const i = radios.findIndex((r) => r.checked);
      chosen = i >= 0 ? versions[i] : null;
      dialog.close();
    });
    const cancel = el("button", { type: "button" }, T.Cancel);
    cancel.addEventListener("click", () => dialog.close());
    dialog.append(
      el("h2", { id: titleId }, T.RestoreCaption),
      el("p", { class: "message" }, arg(T.RestoreIntro, fileName)),
      el("p", { class: "note" }, T.WebVersionsHere),
      ...(persistent ? [] : [el("p", { class: "note", role: "note" }, T.WebNotPersistent)]),
      el("div", { class: "versions-scroll" }, table),
      el("div", { class: "buttons" }, restore, cancel));
    dialog.addEventListener("close", () => resolve(chosen), { once: true });
    showModal(dialog);
    // Enter must not put old data back by accident.
    cancel.focus();
  });
}
