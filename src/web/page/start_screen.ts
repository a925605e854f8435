// The start screen: the window with no file open, as the build writes it
// into index.html (start_markup.ts runs the same MainWindow under a DOM of
// its own), so that the browser draws it before the core has loaded. The
// built window takes its place once the core is there; what was done to the
// markup meanwhile goes over to it: a click, a shortcut, text typed into a
// box or a drop given meanwhile is kept and given to the built window in
// its order, what an input method put into a box is put into the same box,
// and the focus stays where it was.

// The markup of a window, the same for the same window in any DOM: the
// elements, attributes in name order, and the state a control shows (a
// box's value, a tick, a list's choice) as attributes. A hidden element is
// written without its contents (the closed menus, the other tab's page):
// nothing shows them before the window is built, and the browser would parse
// and keep half the window's elements for nothing before its first frame.
// It is self-contained, so that a test can run it in the page.
export function markup(root: Element): string {
  const escape = (s: string) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
  const empty = new Set(["input", "br", "hr", "img", "meta", "link"]);
  const write = (node: Node): string => {
    if (node.nodeType === 3) return escape(node.textContent ?? "");
    if (node.nodeType !== 1) return "";
    const e = node as Element;
    const tag = e.tagName.toLowerCase();
    const attributes = new Map<string, string>();
    for (const a of Array.from(e.attributes)) {
      if (a.name === "value" || a.name === "checked" || a.name === "selected") continue;
      if (a.name === "class" && a.value === "") continue;
      attributes.set(a.name, a.value);
    }
    if (tag === "input") {
      const input = e as HTMLInputElement;
      const type = (e.getAttribute("type") ?? "text").toLowerCase();
      if (type === "checkbox" || type === "radio") { if (input.checked) attributes.set("checked", ""); }
      else attributes.set("value", input.value);
    }
    if (tag === "option") {
      const select = e.parentElement as HTMLSelectElement;
      const options = Array.from(select.children).filter((c) => c.tagName.toLowerCase() === "option");
      if (options.indexOf(e) === Math.max(0, select.selectedIndex)) attributes.set("selected", "");
    }
    const names = [...attributes.keys()].sort();
    const open = `<${tag}${names.map((n) => ` ${n}="${escape(attributes.get(n)!)}"`).join("")}>`;
    if (empty.has(tag)) return open;
    if (e.hasAttribute("hidden")) return `${open}</${tag}>`;
    return `${open}${Array.from(e.childNodes).map(write).join("")}</${tag}>`;
  };
  return write(root);
}

type Replay = (live: Element[]) => void;

export class StartScreen {
  private readonly shown: Element | null;
  private readonly replays: Replay[] = [];
  private readonly listeners: [string, (e: Event) => void][] = [];

  // `drop` takes a drop given meanwhile (its data can only be read now).
  constructor(private readonly app: HTMLElement, drop: (data: DataTransfer | null) => void) {
    this.shown = app.firstElementChild;
    const index = (target: EventTarget | null) => (target instanceof Element && this.shown?.contains(target)
      ? this.elements().indexOf(target) : -1);
    // A click is given again as a pointer press and a click, so that a box
    // takes it as a box does (selecting its value).
    this.listen("click", (e) => {
      const at = index(e.target);
      if (at < 0) return;
      e.preventDefault();
      e.stopPropagation();
      this.replays.push((live) => {
        const target = live[at] as HTMLElement;
        target.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true }));
        if (target instanceof HTMLInputElement) target.focus();
        target.click();
      });
    });
    // Text typed into a box goes in through the box's own rules, as typed.
    this.listen("beforeinput", (e) => {
      const input = e as InputEvent;
      const at = index(input.target);
      if (at < 0 || !input.cancelable) return;
      input.preventDefault();
      const data = input.data;
      const command = input.inputType.startsWith("insert") && data ? "insertText"
        : input.inputType === "deleteContentBackward" ? "delete" : input.inputType === "deleteContentForward" ? "forwardDelete" : null;
      if (!command) return;
      this.replays.push((live) => {
        const target = live[at] as HTMLElement;
        if (document.activeElement !== target) target.focus();
        document.execCommand(command, false, data ?? undefined);
      });
    });
    // Tab and the caret keys act on the markup as they would on the window;
    // a shortcut or a function key waits for the window's own keys.
    this.listen("keydown", (e) => {
      const k = e as KeyboardEvent;
      if (!k.ctrlKey && !k.altKey && !k.metaKey && !/^F\d+$/.test(k.key)) return;
      k.preventDefault();
      const at = index(k.target);
      const init: KeyboardEventInit = {
        key: k.key, code: k.code, ctrlKey: k.ctrlKey, altKey: k.altKey, shiftKey: k.shiftKey, metaKey: k.metaKey,
        bubbles: true, cancelable: true,
      };
      this.replays.push((live) => (live[at] ?? document.body).dispatchEvent(new KeyboardEvent("keydown", init)));
    });
    // A file dropped meanwhile is never opened by the browser in place of the page.
    this.listen("dragover", (e) => e.preventDefault());
    this.listen("drop", (e) => {
      e.preventDefault();
      e.stopPropagation();
      drop((e as DragEvent).dataTransfer);
    });
  }

  private listen(type: string, handler: (e: Event) => void): void {
    document.addEventListener(type, handler, true);
    this.listeners.push([type, handler]);
  }

  // The elements the markup has, in order: those inside a hidden element are
  // not in it (see markup), and the built window's are left out alike.
  private elements(root: Element | null = this.shown): Element[] {
    return root ? [root, ...root.querySelectorAll(":not([hidden] *)")] : [];
  }

  // Puts the built window in the markup's place, with what was done to the
  // markup meanwhile, and then gives it the clicks and keys it was given.
  handOver(window_: HTMLElement): void {
    for (const [type, handler] of this.listeners) document.removeEventListener(type, handler, true);
    const before = this.elements();
    const after = this.elements(window_);
    // The markup is the window's own; if ever not, the window starts as built.
    const same = before.length === after.length && before.every((e, i) => e.tagName === after[i].tagName);
    if (!same) { this.app.replaceChildren(window_); return; }
    const focused = before.indexOf(document.activeElement as Element);
    const focusedInput = before[focused] instanceof HTMLInputElement ? before[focused] as HTMLInputElement : null;
    const selection = focusedInput ? [focusedInput.selectionStart, focusedInput.selectionEnd] : null;
    const scrolled = before.map((e) => e.scrollTop);
    this.app.replaceChildren(window_);
    before.forEach((e, i) => {
      if (scrolled[i]) after[i].scrollTop = scrolled[i];
      if (!(e instanceof HTMLInputElement) || e.value === e.defaultValue) return;
      const input = after[i] as HTMLInputElement;
      input.value = e.value;
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    // The focus stays where it was, unless what was given meanwhile moves it.
    if (focused >= 0 && !this.replays.length) {
      const target = after[focused] as HTMLElement;
      target.focus();
      if (selection && target instanceof HTMLInputElement) {
        try { target.setSelectionRange(selection[0], selection[1]); } catch { /* a box without a caret */ }
      }
    }
    for (const replay of this.replays) replay(after);
  }
}
