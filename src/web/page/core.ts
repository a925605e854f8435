// The WebAssembly core as the page sees it: the types of what the bindings
// hand over. Every table, limit and rule comes from there.

export interface StatusRow { label: string; max: number; digits: number }
export interface EquipPart { label: string; entries: string[] }
export interface Category { label: string; max: number; digits: number; names: string[] }

export interface Tables {
  status: StatusRow[];
  equipParts: EquipPart[];
  characterEntries: string[];
  characterNames: string[];
  categories: Category[];
  entryBoxDigits: number[];
  heroNameLength: number;
  nameCodeDigits: number;
  nameTextByteLimit: number;
  slotCount: number;
  versionsKept: number;
  itemCategory: number;
  emptyOpenCode: number;
  regions: { header: number; common: number; slot1: number; slot2: number };
  skillOperations: number;
  presets: number;
}

export interface Progress {
  money: number;
  hours: number;
  minutes: number;
  actions: number;
  heroName: number[];
  heroNameText: string;
  party: boolean[];
}

export interface SaveSession {
  open(name: string, bytes: Uint8Array): number;
  present(slot: number): boolean;
  firstPresentSlot(): number;
  statuses(slot: number, character: number): number[];
  equipment(slot: number, character: number): number[];
  commitCharacter(slot: number, character: number, cells: string[], lists: number[], skillOperation: number): void;
  counts(slot: number, category: number): number[];
  commitCounts(slot: number, category: number, cells: string[]): void;
  progress(slot: number): Progress;
  commitProgress(slot: number, boxes: string[], heroName: number[], party: boolean[]): void;
  // What the core's save plan says for saving the slot into the file's bytes
  // now; saveWritten once its pieces are written and read back (gives the
  // regions taken over from the file).
  planSave(slot: number, flags: boolean[], file: Uint8Array, consent: Consent | null): SavePlan;
  saveWritten(): number;
  delete(): void;
}

// An embind enum's value, passed back as it came.
export interface EnumValue { value: number }

// What 上書き保存 agreed to: the regions asked about and their bytes then.
export interface Consent { regions: number; seen: Uint8Array }
export interface SavePlan {
  verdict: EnumValue;
  ask: number;       // Ask: the regions to name
  takeOver: number;  // regions another program changed that the page takes and shows
  pieces: { position: number; data: Uint8Array }[];
  consent: Consent;  // Ask: what 上書き保存 agrees to
}

// A kept version as the core's rules see it.
export interface VersionRecord { sequence: number; size: number; sha256: string }
export interface KeepPlan { reuse: boolean; sequence: number }

export interface Core {
  tables(): Tables;
  texts(): Record<string, string>;
  openProblemText(code: number): string;
  preset(preset: number): number[];
  entryBoxShown(tag: number, text: string, category: number): string;
  cellShown(text: string, maximum: number): string;
  nameCodeShown(text: string): string;
  nameTextToIndices(text: string): number[];
  indicesToNameText(codeTexts: string[]): string;
  nameTextBytes(text: string): number;
  // Each slot's summary line, empty when the bytes hold no save.
  slotSummaryTexts(name: string, bytes: Uint8Array): string[];
  SaveSession: new () => SaveSession;
  SaveVerdict: { Write: EnumValue; Ask: EnumValue; NotSameSize: EnumValue; NotSameGame: EnumValue;
                 NoSlot: EnumValue };
  // The kept versions' rules.
  WriteEnd: { Confirmed: EnumValue; LeftAsItWas: EnumValue; MaybeDamaged: EnumValue };
  WriteKind: { Save: EnumValue; Restore: EnumValue };
  newestFirst(records: VersionRecord[]): number[];
  planKeep(records: VersionRecord[], size: number, sha256: string): KeepPlan;
  planSettle(records: VersionRecord[], keep: KeepPlan, end: EnumValue): { forget: boolean; prune: number[] };
  keepsCurrentFirst(kind: EnumValue, keepSetting: boolean, withoutKeeping: boolean, fileExists: boolean): boolean;
}

// The entry boxes by the tag the core's rule tells them apart by.
export const enum Box { Money = 0, Hours = 1, Minutes = 2, Actions = 3, BulkCount = 4 }

type Factory = (options?: object) => Promise<Core>;

export async function loadCore(): Promise<Core> {
  const url = new URL("./kestrow_core.js", import.meta.url).href;
  const module = (await import(/* @vite-ignore */ url)) as { default: Factory };
  return module.default();
}

// Qt-style "%1" placeholders, as the shared texts carry them.
export function arg(text: string, ...values: (string | number)[]): string {
  return text.replace(/%(\d)/g, (whole, n: string) => {
    const v = values[Number(n) - 1];
    return v === undefined ? whole : String(v);
  });
}
