// The menu bar: ファイル, 編集, セーブ選択, その他, each a button that opens a
// list of commands. Commands are named by their captions without the access
// key, which is shown after it as the window shows it (ファイル(F)): Alt and
// the key open a menu, the key alone runs a command of the open menu.
// Disabled commands stay in the list (and say so) but do nothing.
import { accessKey, commandName, el, withoutAccessKey } from "./dom";

export interface Command {
  readonly element: HTMLElement;
  enabled: boolean;
  checked: boolean;
}

// "(F)" after a caption: shown, but not part of the name.
function keyMark(key: string): HTMLElement {
  return el("span", { class: "access-key", "aria-hidden": "true" }, `(${key})`);
}

class MenuCommand implements Command {
  readonly element: HTMLButtonElement;
  readonly key: string;
  private enabled_ = true;
  private checked_ = false;

  constructor(caption: string, private readonly checkable: boolean, shortcut: string, run: () => void,
              close: () => void) {
    // The name is the caption without its access key; the "..." of a command
    // that asks first and the shortcut are shown but not part of the name.
    const name = commandName(caption);
    const dots = withoutAccessKey(caption).slice(name.length);
    this.element = el("button", {
      type: "button", role: checkable ? "menuitemcheckbox" : "menuitem", tabindex: -1,
      "aria-keyshortcuts": shortcut || undefined,
    });
    const text = el("span", {}, name);
    this.key = accessKey(caption);
    if (this.key) text.append(keyMark(this.key));
    if (dots) text.append(el("span", { "aria-hidden": "true" }, dots));
    this.element.append(el("span", { class: "check", "aria-hidden": "true" }), text);
    if (shortcut) this.element.append(el("span", { class: "shortcut", "aria-hidden": "true" }, shortcut.replace("Control", "Ctrl")));
    if (checkable) this.element.setAttribute("aria-checked", "false");
    this.element.addEventListener("click", () => {
      if (!this.enabled_) return;
      close();
      if (this.checkable) this.checked = !this.checked_;
      run();
    });
  }

  get enabled(): boolean { return this.enabled_; }
  set enabled(v: boolean) {
    this.enabled_ = v;
    if (v) this.element.removeAttribute("aria-disabled"); else this.element.setAttribute("aria-disabled", "true");
  }
  get checked(): boolean { return this.checked_; }
  set checked(v: boolean) {
    this.checked_ = v;
    this.element.setAttribute("aria-checked", String(v));
    this.element.classList.toggle("checked", v);
  }
}

export class MenuBar {
  readonly element: HTMLElement;
  private openMenu: { button: HTMLButtonElement; list: HTMLElement } | null = null;

  private readonly menuKeys = new Map<string, () => void>();

  constructor(label: string) {
    this.element = el("div", { class: "menubar", role: "menubar", "aria-label": label });
    // Alt and a menu's key open it, unless a dialog holds the keyboard.
    document.addEventListener("keydown", (e) => {
      if (!e.altKey || e.ctrlKey || e.metaKey || document.querySelector("dialog[open]")) return;
      const open = this.menuKeys.get(e.key.toLowerCase()) ?? this.menuKeys.get(e.code.replace(/^Key|^Digit/, "").toLowerCase());
      if (!open) return;
      e.preventDefault();
      open();
    });
    document.addEventListener("pointerdown", (e) => {
      if (this.openMenu && !this.element.contains(e.target as Node)) this.close();
    });
    document.addEventListener("keydown", (e) => {
      if (e.key !== "Escape" || !this.openMenu) return;
      const button = this.openMenu.button;
      this.close();
      button.focus();
    });
  }

  addMenu(caption: string): (caption: string, options?: { checkable?: boolean; shortcut?: string },
                             run?: () => void) => Command {
    const holder = el("div", { class: "menu" });
    const name = withoutAccessKey(caption);
    const key = accessKey(caption);
    const button = el("button", {
      type: "button", role: "menuitem", "aria-haspopup": "menu", "aria-expanded": "false",
      "aria-keyshortcuts": key ? `Alt+${key}` : undefined,
    }, name);
    if (key) {
      button.append(keyMark(key));
      this.menuKeys.set(key.toLowerCase(), () => { this.open(button, list); items()[0]?.focus(); });
    }
    const list = el("div", { role: "menu", "aria-label": name, class: "menu-list", hidden: true });
    holder.append(button, list);
    this.element.append(holder);
    const items = () => [...list.querySelectorAll<HTMLElement>("[role^=menuitem]")];
    button.addEventListener("click", () => (this.openMenu?.list === list ? this.close() : this.open(button, list)));
    button.addEventListener("keydown", (e) => {
      if (e.key === "ArrowDown") { e.preventDefault(); this.open(button, list); items()[0]?.focus(); }
      const menus = [...this.element.querySelectorAll<HTMLButtonElement>(".menu > button")];
      const i = menus.indexOf(button);
      if (e.key === "ArrowRight") menus[(i + 1) % menus.length].focus();
      if (e.key === "ArrowLeft") menus[(i + menus.length - 1) % menus.length].focus();
    });
    list.addEventListener("keydown", (e) => {
      const all = items();
      const i = all.indexOf(document.activeElement as HTMLElement);
      if (e.key === "ArrowDown") { e.preventDefault(); all[(i + 1) % all.length].focus(); }
      if (e.key === "ArrowUp") { e.preventDefault(); all[(i + all.length - 1) % all.length].focus(); }
      if (e.key === "Tab") { this.close(); button.focus(); }
      if (e.key.length === 1 && !e.ctrlKey && !e.metaKey) {
        const command = commands.find((c) => c.key.toLowerCase() === e.key.toLowerCase());
        if (command) { e.preventDefault(); command.element.click(); }
      }
    });
    const commands: MenuCommand[] = [];
    return (itemCaption, options = {}, run = () => {}) => {
      const command = new MenuCommand(itemCaption, options.checkable ?? false, options.shortcut ?? "", run,
                                      () => this.close());
      list.append(command.element);
      commands.push(command);
      return command;
    };
  }

  addSeparator(menuIndex: number): void {
    this.element.querySelectorAll(".menu-list")[menuIndex]?.append(el("div", { role: "separator" }));
  }

  private open(button: HTMLButtonElement, list: HTMLElement): void {
    this.close();
    list.hidden = false;
    // On a narrow screen the list is moved left until it fits.
    list.style.left = "0px";
    const room = document.documentElement.clientWidth - 4;
    const r = list.getBoundingClientRect();
    if (r.right > room) list.style.left = `${Math.max(4 - r.left, room - r.right)}px`;
    button.setAttribute("aria-expanded", "true");
    this.openMenu = { button, list };
  }

  close(): void {
    if (!this.openMenu) return;
    this.openMenu.list.hidden = true;
    this.openMenu.button.setAttribute("aria-expanded", "false");
    this.openMenu = null;
  }
}
