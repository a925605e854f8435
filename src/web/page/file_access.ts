// Where a save comes from and goes to. A file with a FileSystemFileHandle
// (the picker or a drop in Chromium) is written in place; any other is saved
// as a download under its own name.
import type { KeptFile } from "./versions";

export interface OpenedFile {
  name: string;
  bytes: Uint8Array;                 // as read at open, or as last saved
  handle: FileSystemFileHandle | null;
  // Its kept versions' record, found when they are first needed (by the
  // handle, or by the bytes as opened).
  record?: KeptFile;
  opened?: Uint8Array;
}

interface PickerWindow {
  showOpenFilePicker?: (options: object) => Promise<FileSystemFileHandle[]>;
}

interface HandleItem { getAsFileSystemHandle?: () => Promise<FileSystemHandle | null> }

// Which sizes can be saves, from the core; set once at start.
let sizeQualifies: (size: number) => boolean = () => true;
export function setSizeRule(rule: (size: number) => boolean): void { sizeQualifies = rule; }

// A file of a size no save has is not read at all (a 2 GiB file would hold
// the tab for a minute): its bytes are empty, which the core refuses as it
// would refuse the whole file.
async function readFile(file: File, handle: FileSystemFileHandle | null): Promise<OpenedFile> {
  if (!sizeQualifies(file.size)) return { name: file.name, bytes: new Uint8Array(0), handle };
  return { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()), handle };
}

export async function readHandle(handle: FileSystemFileHandle): Promise<OpenedFile> {
  return readFile(await handle.getFile(), handle);
}

// What an open gives: the file, nothing (cancelled, or nothing usable), or a
// file that could not be read.
export type Opening = OpenedFile | null | "unreadable";

async function opening(read: () => Promise<OpenedFile | null>): Promise<Opening> {
  try {
    return await read();
  } catch (e) {
    if (e instanceof DOMException && e.name === "AbortError") return null;
    return "unreadable";
  }
}

// The window's open dialog filter, "name|*.sav;*.dsv;*nsd", as the endings a
// browser's picker takes (it knows no "*nsd", so that one becomes ".nsd").
// The description says what the picker takes: "(*.sav;*.dsv;*.nsd)".
function filterEndings(filter: string): { name: string; endings: string[] } {
  const [caption, patterns = ""] = filter.split("|");
  const endings = patterns.split(";").map((p) => p.replace(/^\*\.?/, "."));
  const name = `${caption.replace(/\(.*\)$/, "")}(${endings.map((e) => `*${e}`).join(";")})`;
  return { name, endings };
}

// The open dialog's filter, with every other file still choosable: what is
// opened is decided by its size and contents, as on the desktop.
export async function pickFile(filter: string): Promise<Opening> {
  const { name, endings } = filterEndings(filter);
  const w = window as unknown as PickerWindow;
  if (w.showOpenFilePicker) {
    const picker = w.showOpenFilePicker;
    return opening(async () => {
      const [handle] = await picker({
        types: [{ description: name, accept: { "application/octet-stream": endings } }],
        multiple: false,
      });
      return readHandle(handle);
    });
  }
  return new Promise((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = endings.join(",");
    input.addEventListener("change", () => {
      const file = input.files?.[0];
      void opening(async () => (file ? readFile(file, null) : null)).then(resolve);
    });
    input.addEventListener("cancel", () => resolve(null));
    input.click();
  });
}

// A file the installed page was started with from the file manager; it is
// written in place through its handle, as one chosen in the picker.
export function readLaunched(handle: FileSystemFileHandle): Promise<Opening> {
  return opening(() => readHandle(handle));
}

// The one file a drop carries, when that is all it carries; several files, a
// folder or text are refused.
export function droppedItem(data: DataTransfer | null): DataTransferItem | null {
  if (!data) return null;
  const items = [...data.items];
  if (items.length !== 1 || items[0].kind !== "file") return null;
  return items[0];
}

export async function readDropped(item: DataTransferItem): Promise<Opening> {
  const asHandle = (item as unknown as HandleItem).getAsFileSystemHandle;
  const file = item.getAsFile();
  const pending = asHandle ? asHandle.call(item) : Promise.resolve(null);
  const handle = await pending.catch(() => null);
  if (handle) {
    if (handle.kind !== "file") return null;
    return opening(() => readHandle(handle as FileSystemFileHandle));
  }
  if (!file) return null;
  // A folder comes as a File that cannot be read.
  return opening(() => readFile(file, null)).then((o) => (o === "unreadable" ? null : o));
}

// What a drop gives: nothing usable, a drop that carries no file, or its one
// file being read (read at once, while the drop's data can still be read).
export type Drop = null | "no file" | Promise<Opening>;

export function takeDrop(data: DataTransfer | null): Drop {
  if (carriesNoFile(data)) return "no file";
  const item = droppedItem(data);
  return item ? readDropped(item) : null;
}

// Whether a drop carries no file at all (WebKitGTK hands a dropped file over
// as its address only): the page then says where to open it instead.
export function carriesNoFile(data: DataTransfer | null): boolean {
  return !!data && ![...data.items].some((i) => i.kind === "file") && data.files.length === 0;
}

// Whether the page may write through the handle; asks the user where the
// browser wants that. A file opened for reading only is then saved by download.
export async function mayWrite(handle: FileSystemFileHandle): Promise<boolean> {
  const h = handle as FileSystemFileHandle & {
    queryPermission?: (d: { mode: string }) => Promise<PermissionState>;
    requestPermission?: (d: { mode: string }) => Promise<PermissionState>;
  };
  if (!h.requestPermission) return typeof handle.createWritable === "function";
  try {
    if ((await h.queryPermission?.({ mode: "readwrite" })) === "granted") return true;
    return (await h.requestPermission({ mode: "readwrite" })) === "granted";
  } catch {
    return false;
  }
}

// Writes pieces at their places, keeping every other byte of the file (or,
// for a whole file, none of them). The browser writes a copy and puts it in
// place on close, so a failed write leaves the file as it was; a copy made
// before another program wrote the file would put back its old bytes, so
// right before the close the file is compared again (stillAsRead) and the
// copy thrown away when it changed: "changed". What lands between that last
// comparison and the browser's swap cannot be seen from a page.
export async function writeInPlace(handle: FileSystemFileHandle,
                                   pieces: { position: number; data: Uint8Array }[],
                                   options: { wholeFile?: boolean; stillAsRead?: () => Promise<boolean> } = {},
): Promise<"written" | "changed"> {
  const writable = await handle.createWritable({ keepExistingData: !options.wholeFile });
  try {
    for (const p of pieces) await writable.write({ type: "write", position: p.position, data: p.data as Uint8Array<ArrayBuffer> });
    if (options.stillAsRead && !(await options.stillAsRead())) {
      await writable.abort();
      return "changed";
    }
    await writable.close();
    return "written";
  } catch (e) {
    await writable.abort().catch(() => {});
    throw e;
  }
}

export function download(name: string, bytes: Uint8Array): void {
  const url = URL.createObjectURL(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: "application/octet-stream" }));
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}
