// A two-column grid of row labels and typed numbers (the status grid and the
// inventory grid). Each value cell is a box named by its row's label; it takes
// digits up to the row's length and is clamped to the row's maximum by the
// core when the edit ends.
import type { Core } from "./core";
import { digitsOnly, el, selectOnClick } from "./dom";

export interface GridRow { label: string; max: number; digits: number }

export class ValueGrid {
  readonly element: HTMLDivElement;
  private readonly body: HTMLTableSectionElement;
  private cells: HTMLInputElement[] = [];
  private rows: GridRow[] = [];
  private edited = new Set<HTMLInputElement>();

  constructor(private readonly core: Core, caption: string, headers: [string, string]) {
    const table = el("table", { class: "grid" });
    table.append(el("caption", { class: "visually-hidden" }, caption));
    const head = el("thead");
    // An empty corner cell is no header.
    const corner = headers[0] ? el("th", { scope: "col" }, headers[0]) : el("td");
    head.append(el("tr", {}, corner, el("th", { scope: "col" }, headers[1])));
    this.body = el("tbody");
    table.append(head, this.body);
    this.element = el("div", { class: "grid-scroll", role: "region", "aria-label": caption, tabindex: -1 }, table);
  }

  setRows(rows: GridRow[]): void {
    this.finishEdit();
    this.rows = rows;
    this.body.replaceChildren();
    this.cells = rows.map((row) => {
      const input = el("input", {
        type: "text", inputmode: "numeric", autocomplete: "off", maxlength: row.digits,
        "aria-label": row.label, value: "0",
      });
      digitsOnly(input, this.core);
      selectOnClick(input);
      input.addEventListener("input", () => this.edited.add(input));
      input.addEventListener("change", () => this.finishCell(input));
      input.addEventListener("blur", () => this.finishCell(input));
      input.addEventListener("keydown", (e) => {
        if (e.key === "Enter") { this.finishCell(input); input.select(); }
        if (e.key === "ArrowDown" || e.key === "ArrowUp") {
          const next = this.cells[this.cells.indexOf(input) + (e.key === "ArrowDown" ? 1 : -1)];
          if (!next) return;
          e.preventDefault();
          next.focus();
          next.select();
        }
      });
      // The grid is one Tab stop, as a grid is: the cell last in use takes
      // the focus, the arrow keys move within.
      input.addEventListener("focus", () => this.cells.forEach((c) => { c.tabIndex = c === input ? 0 : -1; }));
      this.body.append(el("tr", {}, el("th", { scope: "row" }, ` ${row.label}`), el("td", {}, input)));
      return input;
    });
    this.cells.forEach((c, i) => { c.tabIndex = i === 0 ? 0 : -1; });
  }

  // The label of row 0.. as shown (with its leading blank) is the row's label.
  setLimits(max: number, digits: number): void {
    this.rows = this.rows.map((r) => ({ ...r, max, digits }));
    this.cells.forEach((c) => { c.maxLength = digits; });
  }

  values(): string[] { this.finishEdit(); return this.cells.map((c) => c.value); }
  setValues(values: (number | string)[]): void {
    this.edited.clear();
    values.forEach((v, i) => { if (this.cells[i]) this.cells[i].value = String(v); });
  }
  setAll(text: string): void { this.setValues(this.cells.map(() => text)); }
  scrollToTop(): void { this.element.scrollTop = 0; }

  // An edit in progress ends: its text is clamped into the cell before anyone reads it.
  finishEdit(): void { for (const c of [...this.edited]) this.finishCell(c); }

  private finishCell(input: HTMLInputElement): void {
    if (!this.edited.delete(input)) return;
    const row = this.rows[this.cells.indexOf(input)];
    if (row) input.value = this.core.cellShown(input.value, row.max);
  }
}
