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

export async function readHandle(handle: FileSystemFileHandle): Promise<OpenedFile> {
  const file = await handle.getFile();
  return { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()), handle };
}

// The window's open dialog filter, "name|*.sav;*.dsv;*nsd", as the endings a
// browser's picker takes (it knows no "*nsd", so that one becomes ".nsd").
function filterEndings(filter: string): { name: string; endings: string[] } {
  const [name, patterns = ""] = filter.split("|");
  return { name, endings: patterns.split(";").map((p) => p.replace(/^\*\.?/, ".")) };
}

// The open dialog's filter, with every other file still choosable: what is
// opened is decided by its size and contents, as on the desktop.
export async function pickFile(filter: string): Promise<OpenedFile | null> {
  const { name, endings } = filterEndings(filter);
  const w = window as unknown as PickerWindow;
  if (w.showOpenFilePicker) {
    try {
      const [handle] = await w.showOpenFilePicker({
        types: [{ description: name, accept: { "application/octet-stream": endings } }],
        multiple: false,
      });
      return await readHandle(handle);
    } catch (e) {
      if (e instanceof DOMException && e.name === "AbortError") return null;
      throw e;
    }
  }
  return new Promise((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = endings.join(",");
    input.addEventListener("change", async () => {
      const file = input.files?.[0];
      resolve(file ? { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()), handle: null } : null);
    });
    input.addEventListener("cancel", () => resolve(null));
    input.click();
  });
}

// The one file a drop carries, when that is all it carries; several files, a
// folder or text are refused.
export function droppedItem(data: DataTransfer | null): DataTransferItem | null {
  if (!data) return null;
  const items = [...data.items];
  if (items.length !== 1 || items[0].kind !== "file") return null;
  return items[0];
}

export async function readDropped(item: DataTransferItem): Promise<OpenedFile | null> {
  const asHandle = (item as unknown as HandleItem).getAsFileSystemHandle;
  const file = item.getAsFile();
  const pending = asHandle ? asHandle.call(item) : Promise.resolve(null);
  const handle = await pending.catch(() => null);
  if (handle) {
    if (handle.kind !== "file") return null;
    return readHandle(handle as FileSystemFileHandle);
  }
  if (!file) return null;
  // A folder comes as a File that cannot be read.
  try {
    return { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()), handle: null };
  } catch {
    return null;
  }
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
