// Small helpers for building the page's controls.
import type { Core } from "./core";

type Attrs = Record<string, string | number | boolean | undefined>;

export function el<K extends keyof HTMLElementTagNameMap>(
  tag: K, attrs: Attrs = {}, ...children: (Node | string)[]): HTMLElementTagNameMap[K] {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) {
    if (v === undefined || v === false) continue;
    if (k === "text") e.textContent = String(v);
    else e.setAttribute(k, v === true ? "" : String(v));
  }
  for (const c of children) e.append(c);
  return e;
}

let ids = 0;
export function newId(prefix: string): string { return `${prefix}-${++ids}`; }

// A caption as the window shows it, without its access key: "データ保存(&S)" -> "データ保存".
export function withoutAccessKey(caption: string): string {
  return caption.replace(/\(&.\)/, "").replace(/&(.)/, "$1");
}

// The access key of a caption, "ファイル(&F)" -> "F", or "" when it has none.
export function accessKey(caption: string): string {
  return /\(&(.)\)/.exec(caption)?.[1] ?? /&(.)/.exec(caption)?.[1] ?? "";
}

// What a screen reader should call a command: the caption without "...".
export function commandName(caption: string): string {
  return withoutAccessKey(caption).replace(/\.\.\.$/, "").trim();
}

// A label as a control's accessible name: without the " : " it ends with.
export function labelName(caption: string): string {
  return caption.replace(/[\s:：]+$/, "").trim();
}

export function setEnabled(e: HTMLElement, enabled: boolean): void {
  if (e instanceof HTMLButtonElement || e instanceof HTMLInputElement || e instanceof HTMLSelectElement) {
    e.disabled = !enabled;
  } else if (enabled) {
    e.removeAttribute("aria-disabled");
  } else {
    e.setAttribute("aria-disabled", "true");
  }
}

// Only digits may be typed or pasted, as the core's rule reads them (an input
// method's full-width digits are digits); anything else is refused whole, and
// what is longer than the box is cut by its length.
function taken(core: Core, text: string): string | null {
  const t = core.typedDigits(text);
  return t.taken ? t.digits : null;
}

export function digitsOnly(input: HTMLInputElement, core: Core): void {
  const put = (digits: string) => {
    const start = input.selectionStart ?? input.value.length;
    const end = input.selectionEnd ?? start;
    const room = input.maxLength >= 0 ? input.maxLength - (input.value.length - (end - start)) : digits.length;
    input.setRangeText(digits.slice(0, Math.max(0, room)), start, end, "end");
    input.dispatchEvent(new Event("input", { bubbles: true }));
  };
  input.addEventListener("beforeinput", (e) => {
    if (e.data == null || !e.cancelable) return;
    const digits = taken(core, e.data);
    if (digits === e.data) return;
    e.preventDefault();
    if (digits !== null) put(digits);
  });
  input.addEventListener("paste", (e) => {
    const text = e.clipboardData?.getData("text") ?? "";
    const digits = taken(core, text);
    if (digits === text) return;
    e.preventDefault();
    if (digits !== null) put(digits);
  });
  // A conversion an input method commits cannot be refused before it lands:
  // the box's text is read again when it has.
  let before = input.value;
  input.addEventListener("focus", () => { before = input.value; });
  input.addEventListener("input", (e) => {
    if ((e as InputEvent).isComposing) return;
    const digits = taken(core, input.value);
    if (digits === null) input.value = before;
    else if (digits !== input.value) input.value = digits.slice(0, input.maxLength >= 0 ? input.maxLength : undefined);
    before = input.value;
  }, true);
  input.addEventListener("compositionend", () => input.dispatchEvent(new Event("input", { bubbles: true })));
  input.addEventListener("drop", (e) => e.preventDefault());
}

// A click or tap that puts the focus into a cell selects its value, as a grid
// cell does: what is typed then replaces the value instead of joining it at
// the pointer. A further click places the caret as usual.
export function selectOnClick(input: HTMLInputElement): void {
  let focusing = false;
  input.addEventListener("pointerdown", () => { focusing = document.activeElement !== input; });
  input.addEventListener("click", () => {
    if (focusing) input.select();
    focusing = false;
  });
}
