// The numeric entry box: digits only, its length from its maximum, and every
// change rewritten at once by the core's rule as a plain number within range.
import type { Core } from "./core";
import { digitsOnly, el } from "./dom";

export class EntryBox {
  readonly input: HTMLInputElement;

  constructor(private readonly core: Core, readonly tag: number, digits: number, label: string,
              private readonly category: () => number) {
    this.input = el("input", {
      type: "text", inputmode: "numeric", autocomplete: "off", maxlength: digits, "aria-label": label,
      value: "0", class: "entry",
    });
    digitsOnly(this.input, core);
    this.input.addEventListener("input", () => this.applyRule());
    this.input.addEventListener("dblclick", () => this.input.select());
  }

  get text(): string { return this.input.value; }
  // Text set by the program goes through the rule too.
  set text(value: string) { this.input.value = value; this.applyRule(); }

  private applyRule(): void {
    const shown = this.core.entryBoxShown(this.tag, this.input.value, this.category());
    if (shown !== this.input.value) this.input.value = shown;
    // A lone 0 is selected so that the next digit replaces it.
    if (shown === "0" && document.activeElement === this.input) this.input.select();
  }
}
