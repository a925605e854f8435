// The page アイテム・その他設定: money, play time, hero name, action count, the
// party list, the bulk count, the category list and the inventory grid.
import { Box, type Core, type Tables, type Texts } from "./core";
import { el, labelName, newId } from "./dom";
import { EntryBox } from "./entry_box";
import { group } from "./character_page";
import { ValueGrid } from "./value_grid";

export class ItemPage {
  readonly element: HTMLElement;
  readonly boxes: EntryBox[];
  readonly editCharaName: HTMLInputElement;
  readonly btnRename: HTMLButtonElement;
  readonly clstMember: HTMLElement;
  readonly members: HTMLInputElement[] = [];
  readonly btnSetItem: HTMLButtonElement;
  readonly cmbItemSet: HTMLSelectElement;
  readonly grid: ValueGrid;

  constructor(core: Core, tables: Tables, T: Texts, category: () => number) {
    this.element = el("div", { class: "page item-page" });
    const box = (tag: Box, label: string) =>
      new EntryBox(core, tag, tables.entryBoxDigits[tag], label, category);
    // Boxes without a caption of their own carry the window's accessible names.
    this.boxes = [
      box(Box.Money, labelName(T.LblStatus1)),
      box(Box.Hours, labelName(T.LblStatus2)),
      box(Box.Minutes, T.AccMinutes),
      box(Box.Actions, labelName(T.LblStatus5)),
      box(Box.BulkCount, T.AccBulkCount),
    ];
    const labelled = (text: string, input: HTMLInputElement) => {
      const id = newId("box");
      input.id = id;
      return el("label", { for: id, "aria-hidden": "true" }, text);
    };

    const nameId = newId("name");
    this.editCharaName = el("input", {
      type: "text", id: nameId, readonly: true, class: "name", tabindex: -1, "aria-label": labelName(T.LblStatus4),
    });
    this.btnRename = el("button", { type: "button", "aria-label": T.AccRename, class: "rename" }, "...");
    const grp4 = group(T.Grp4,
      el("div", { class: "row" }, labelled(T.LblStatus1, this.boxes[Box.Money].input), this.boxes[Box.Money].input),
      el("div", { class: "row" }, labelled(T.LblStatus2, this.boxes[Box.Hours].input), this.boxes[Box.Hours].input,
         el("span", { "aria-hidden": "true" }, T.LblStatus3), this.boxes[Box.Minutes].input),
      el("div", { class: "row" }, el("label", { for: nameId }, T.LblStatus4), this.editCharaName, this.btnRename),
      el("div", { class: "row" }, labelled(T.LblStatus5, this.boxes[Box.Actions].input), this.boxes[Box.Actions].input));

    // The fieldset is the party list's one group.
    this.clstMember = el("div", { class: "members" });
    tables.characterNames.forEach((n) => {
      const id = newId("member");
      const check = el("input", { type: "checkbox", id });
      this.members.push(check);
      this.clstMember.append(el("div", { class: "member" }, check, el("label", { for: id }, n)));
    });
    const grp5 = group(T.Grp5, this.clstMember);

    this.btnSetItem = el("button", { type: "button" }, T.BtnSetItem);
    const grp6 = group(T.Grp6, el("div", { class: "row" }, this.boxes[Box.BulkCount].input,
                                  el("span", { "aria-hidden": "true" }, T.LblStatus6), this.btnSetItem));

    const catId = newId("category");
    this.cmbItemSet = el("select", { id: catId, "aria-label": labelName(T.LblItemSet) });
    tables.categories.forEach((c, i) => this.cmbItemSet.append(el("option", { value: i }, c.label)));
    this.grid = new ValueGrid(core, T.AccItemGrid, [T.ItemNameHeader, T.ItemCountHeader]);

    this.element.append(
      el("div", { class: "column" }, grp4, grp5, grp6),
      el("div", { class: "column" }, el("div", { class: "row" }, el("label", { for: catId }, T.LblItemSet), this.cmbItemSet),
         this.grid.element));
  }

  party(): boolean[] { return this.members.map((m) => m.checked); }
  // The scalar fields' boxes, which come before the bulk count.
  boxTexts(): string[] { return this.boxes.slice(0, Box.BulkCount).map((b) => b.text); }
}
