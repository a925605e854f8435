// The page キャラクター設定: the character selector, the status grid, the six
// equipment lists, the three presets and the skill box.
import type { Core, Tables, Texts } from "./core";
import { el, labelName, newId } from "./dom";
import { ValueGrid } from "./value_grid";

export class CharacterPage {
  readonly element: HTMLElement;
  readonly cmbChara: HTMLSelectElement;
  readonly grid: ValueGrid;
  readonly cmbSoubi: HTMLSelectElement[] = [];
  readonly btnSetStatus: HTMLButtonElement[] = [];
  readonly optSkil: HTMLInputElement[] = [];
  readonly chkSkilSet: HTMLInputElement;

  private equipmentFilled = false;

  constructor(core: Core, private readonly tables: Tables, T: Texts) {
    this.element = el("div", { class: "page character-page" });

    this.grid = new ValueGrid(core, T.AccStatusGrid, ["", T.StatusValueHeader]);
    this.grid.setRows(tables.status);

    const charaId = newId("chara");
    this.cmbChara = el("select", { id: charaId, "aria-label": labelName(T.LblChara) });
    tables.characterEntries.forEach((t, i) => this.cmbChara.append(el("option", { value: i }, t)));
    const grp1 = group(T.Grp1, el("label", { for: charaId }, T.LblChara), this.cmbChara);

    const grp2 = group(T.Grp2);
    grp2.classList.add("equipment");
    tables.equipParts.forEach((part) => {
      const id = newId("soubi");
      const list = el("select", { id, "aria-label": labelName(part.label) });
      list.append(el("option", { value: 0 }, part.entries[0]));
      this.cmbSoubi.push(list);
      grp2.append(el("div", { class: "row" }, el("label", { for: id }, part.label), list));
    });

    const presets = el("div", { class: "presets" });
    for (const caption of [T.BtnSetStatus1, T.BtnSetStatus2, T.BtnSetStatus3]) {
      const b = el("button", { type: "button" }, caption);
      this.btnSetStatus.push(b);
      presets.append(b);
    }

    const chkId = newId("skill");
    this.chkSkilSet = el("input", { type: "checkbox", id: chkId });
    const grp3 = el("fieldset", { class: "group skills" });
    grp3.append(el("legend", {}, el("span", { class: "legend-check" }, this.chkSkilSet,
                                       el("label", { for: chkId }, T.ChkSkilSet))));
    const name = newId("optSkil");
    for (const caption of [T.OptSkil1, T.OptSkil2, T.OptSkil3]) {
      const id = newId("opt");
      const radio = el("input", { type: "radio", name, id });
      this.optSkil.push(radio);
      grp3.append(el("div", { class: "row" }, radio, el("label", { for: id }, caption)));
    }

    const side = el("div", { class: "column" }, grp1, grp2, presets, grp3);
    this.element.append(el("div", { class: "column" }, this.grid.element), side);
  }

  // The equipment lists hold only their first entry (なし) until a file is
  // open, as they are shut until then: the start screen lays out some 380
  // fewer elements. The rest are put in at the first open.
  fillEquipmentLists(): void {
    if (this.equipmentFilled) return;
    this.equipmentFilled = true;
    this.tables.equipParts.forEach((part, p) => {
      part.entries.forEach((t, i) => { if (i > 0) this.cmbSoubi[p].append(el("option", { value: i }, t)); });
    });
  }

  // 1..3 for the operation chosen, 0 while the box is not ticked.
  skillOperation(): number {
    if (!this.chkSkilSet.checked) return 0;
    return this.optSkil.findIndex((o) => o.checked) + 1;
  }

  lists(): number[] { return this.cmbSoubi.map((c) => c.selectedIndex); }
}

export function group(caption: string, ...children: (Node | string)[]): HTMLFieldSetElement {
  const g = el("fieldset", { class: "group" }, el("legend", {}, caption));
  for (const c of children) g.append(c);
  return g;
}
