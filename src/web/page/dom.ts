// Small helpers for building the page's controls.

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

// Only digits may be typed or pasted; a paste holding anything else is refused
// whole, and one longer than the box is cut by its maxlength.
export function digitsOnly(input: HTMLInputElement): void {
  input.addEventListener("beforeinput", (e) => {
    if (e.data != null && !/^[0-9]*$/.test(e.data)) e.preventDefault();
  });
  input.addEventListener("paste", (e) => {
    const text = e.clipboardData?.getData("text") ?? "";
    if (!/^[0-9]*$/.test(text)) e.preventDefault();
  });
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
