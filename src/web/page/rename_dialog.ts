// 名前変更: the hero name as text or as six codes. The two sides are brought
// into agreement by the core when the focus leaves either; Enter commits from
// either side, キャンセル and Esc leave the window's name alone.
import type { Core, Tables, Texts } from "./core";
import { digitsOnly, el, labelName, newId } from "./dom";
import { showModal } from "./dialogs";

export interface RenameResult { indices: number[]; text: string }

export function renameDialog(core: Core, tables: Tables, T: Texts,
                             indices: number[], text: string): Promise<RenameResult | null> {
  return new Promise((resolve) => {
    const titleId = newId("caption");
    const dialog = el("dialog", { "aria-labelledby": titleId, class: "box rename-dialog" });
    const nameId = newId("setName");
    const editSetName = el("input", {
      type: "text", id: nameId, autocomplete: "off", value: text, "aria-label": labelName(T.LblNm2),
    });
    const codes = indices.map((v, p) => {
      const box = el("input", {
        type: "text", inputmode: "numeric", maxlength: tables.nameCodeDigits, autocomplete: "off",
        "aria-label": `${labelName(T.LblNm3)} ${p + 1}`, value: String(v), class: "code",
      });
      digitsOnly(box, core);
      box.addEventListener("input", () => {
        const shown = core.nameCodeShown(box.value);
        if (shown !== box.value) box.value = shown;
        if (shown === "0") box.select();
      });
      box.addEventListener("dblclick", () => box.select());
      return box;
    });
    // Within six two-byte characters: what was just typed is cut from its end.
    editSetName.addEventListener("input", () => {
      let value = editSetName.value;
      let cursor = editSetName.selectionStart ?? value.length;
      while (core.nameTextBytes(value) > tables.nameTextByteLimit && value.length > 0) {
        const at = cursor > 0 ? cursor : value.length;
        const n = at >= 2 && /[\udc00-\udfff]/.test(value[at - 1]) ? 2 : 1;
        value = value.slice(0, at - n) + value.slice(at);
        cursor = Math.max(0, at - n);
      }
      if (value !== editSetName.value) { editSetName.value = value; editSetName.setSelectionRange(cursor, cursor); }
    });

    // The text side is converted once per edit: the text the codes give back
    // leaves out a character the table lacks, and converting that text again
    // (change and then blur) would move the later characters forward.
    let converted = text;  // the window shows the name its codes give
    const nameTextToIndices = () => {
      if (editSetName.value === converted) return;
      core.nameTextToIndices(editSetName.value).forEach((v, p) => { codes[p].value = String(v); });
    };
    const indicesToNameText = () => {
      editSetName.value = core.indicesToNameText(codes.map((c) => c.value));
      converted = editSetName.value;
    };
    let result: RenameResult | null = null;
    const commitName = () => {
      result = { indices: codes.map((c) => Number(core.nameCodeShown(c.value))), text: editSetName.value };
      dialog.close();
    };

    editSetName.addEventListener("change", () => { nameTextToIndices(); indicesToNameText(); });
    editSetName.addEventListener("keydown", (e) => {
      if (e.key !== "Enter" || e.isComposing) return;
      e.preventDefault();
      nameTextToIndices(); indicesToNameText(); commitName();
    });
    for (const c of codes) {
      c.addEventListener("change", indicesToNameText);
      c.addEventListener("blur", indicesToNameText);
      c.addEventListener("keydown", (e) => {
        if (e.key !== "Enter") return;
        e.preventDefault();
        indicesToNameText(); commitName();
      });
    }
    editSetName.addEventListener("blur", () => { nameTextToIndices(); indicesToNameText(); });

    const ok = el("button", { type: "button" }, T.Ok);
    ok.addEventListener("click", commitName);
    const cancel = el("button", { type: "button" }, T.Cancel);
    cancel.addEventListener("click", () => dialog.close());

    dialog.append(
      el("h2", { id: titleId }, T.RenameCaption),
      el("p", {}, T.LblNm1),
      el("div", { class: "row" }, el("label", { for: nameId }, T.LblNm2), editSetName),
      el("div", { class: "row codes", role: "group", "aria-label": labelName(T.LblNm3) },
         el("span", { "aria-hidden": "true" }, T.LblNm3), ...codes),
      el("div", { class: "buttons" }, ok, cancel));
    dialog.addEventListener("close", () => resolve(result), { once: true });
    showModal(dialog);
    editSetName.focus();
    editSetName.select();
  });
}
