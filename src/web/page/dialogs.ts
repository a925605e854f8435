// Message boxes and questions: a modal <dialog> named by its caption, whose
// buttons carry their texts. Esc and closing give the default answer, which
// is never one that writes.
import { el, newId } from "./dom";

let open = 0;
// Whether a dialog is up: a drop then is refused, its answer belongs to the
// file it was asked about.
export function dialogOpen(): boolean { return open > 0; }

export function showModal(dialog: HTMLDialogElement): void {
  document.body.append(dialog);
  open++;
  dialog.addEventListener("close", () => { open--; dialog.remove(); }, { once: true });
  dialog.showModal();
}

export function ask(caption: string, text: string, buttons: string[], defaultIndex: number,
                    escapeIndex = defaultIndex): Promise<number> {
  return new Promise((resolve) => {
    const titleId = newId("caption");
    const textId = newId("text");
    const dialog = el("dialog", { "aria-labelledby": titleId, "aria-describedby": textId, class: "box" });
    dialog.append(el("h2", { id: titleId }, caption), el("p", { id: textId, class: "message" }, text));
    const row = el("div", { class: "buttons" });
    let answer = escapeIndex;
    buttons.forEach((label, i) => {
      const b = el("button", { type: "button" }, label);
      b.addEventListener("click", () => { answer = i; dialog.close(); });
      row.append(b);
    });
    dialog.append(row);
    dialog.addEventListener("cancel", () => { answer = escapeIndex; });
    dialog.addEventListener("close", () => resolve(answer), { once: true });
    showModal(dialog);
    (row.children[defaultIndex] as HTMLButtonElement).focus();
  });
}

export async function report(caption: string, text: string, ok: string): Promise<void> {
  await ask(caption, text, [ok], 0);
}
