// Kept versions: a file's bytes as they were before a save or a restore, in
// this browser's IndexedDB. Each version belongs to one file, not to a name:
// a file the page can write is known by its handle (kept here and compared
// with isSameEntry), one it can only download by its name, its size and the
// digests of the bytes it is known to have held (as opened, and as each
// download left it). Two saves named game.sav never share a history.
// Each version carries its length and SHA-256, checked before it is handed
// back, and the sequence the core's rules give it, which orders them whatever
// the clock says. What to add, reuse, take back and prune is the core's
// decision (planKeep, planSettle), the same the desktop's store follows.
// A version's bytes are a record of their own ("bytes", by the version's key),
// so that listing, keeping and pruning read none of them: a save reads its
// file's history, not up to twenty copies of a 512 KiB file.
// Every request gives up after kAnswerMs: a database that never answers ends
// the command with a message instead of leaving the page busy for good.

import type { Core, KeepPlan, VersionRecord } from "./core";

export interface KeptVersion {
  id: number;        // the database's key
  sequence?: number; // its place in the file's history (kept before sequences: its key)
  file: number;      // the KeptFile it belongs to
  name: string;
  time: number;      // ms since the epoch, for showing only
  length: number;
  sha256: string;
  bytes?: ArrayBuffer;  // only in versions kept before their bytes had a record of their own
}

export interface KeptFile {
  id: number;
  name: string;
  handle: FileSystemFileHandle | null;
  size: number;
  digests: string[];  // without a handle: bytes this file is known to have held
}

const kDatabase = "kestrowmanda";
const kVersions = "versions";
const kFiles = "files";
const kBytes = "bytes";
export const kAnswerMs = 10_000;

// Why a store request failed, for the message: the database's own words, or
// that it did not answer in time.
export class StoreError extends Error {
  constructor(message: string, readonly timedOut = false) { super(message); }
}

function withTimeout<T>(p: Promise<T>, what: string): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new StoreError(`${what}: no answer in ${kAnswerMs / 1000} s`, true)), kAnswerMs);
    p.then((v) => { clearTimeout(timer); resolve(v); },
           (e) => { clearTimeout(timer); reject(e instanceof StoreError ? e : new StoreError(`${what}: ${String(e)}`)); });
  });
}

function request<T>(r: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

// Version 1 kept versions by file name alone, each with its bytes; they move
// to one file record per name and length (found again by the digests of the
// bytes they hold), their bytes to records of their own.
function upgrade(db: IDBDatabase, tx: IDBTransaction, oldVersion: number): void {
  const files = db.createObjectStore(kFiles, { keyPath: "id", autoIncrement: true });
  files.createIndex("name", "name");
  const blobs = db.createObjectStore(kBytes);
  const fresh = !db.objectStoreNames.contains(kVersions);
  const versions = fresh
    ? db.createObjectStore(kVersions, { keyPath: "id", autoIncrement: true })
    : tx.objectStore(kVersions);
  versions.createIndex("file", "file");
  if (fresh || oldVersion < 1) return;
  const all = versions.getAll() as IDBRequest<KeptVersion[]>;
  all.onsuccess = () => {
    const groups = new Map<string, KeptVersion[]>();
    for (const v of all.result) {
      const key = `${v.name}\u0000${v.length}`;
      groups.set(key, [...(groups.get(key) ?? []), v]);
    }
    for (const group of groups.values()) {
      const record = { name: group[0].name, handle: null, size: group[0].length, digests: group.map((v) => v.sha256) };
      const added = files.add(record);
      added.onsuccess = () => {
        for (const { bytes, ...v } of group) {
          versions.put({ ...v, file: added.result as number });
          blobs.put(bytes, v.id);
        }
      };
    }
  };
}

function openDatabase(): Promise<IDBDatabase> {
  const r = indexedDB.open(kDatabase, 2);
  r.onupgradeneeded = (e) => upgrade(r.result, r.transaction!, e.oldVersion);
  // Another tab with the old database open: this one waits, within the
  // timeout; a connection of this page's gives way to a newer page at once.
  return withTimeout(request(r), "opening IndexedDB").then((db) => {
    db.onversionchange = () => db.close();
    return db;
  });
}

// The core's SHA-256: crypto.subtle is missing where the page is served over
// plain http by any name but localhost (a phone reaching a PC on the LAN).
let hasher: (bytes: Uint8Array) => string = () => { throw new Error("no hasher"); };
export function setHasher(hash: (bytes: Uint8Array) => string): void { hasher = hash; }

export async function sha256(bytes: ArrayBuffer | Uint8Array): Promise<string> {
  return hasher(bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes));
}

async function transaction<T>(stores: string[], mode: IDBTransactionMode,
                              work: (tx: IDBTransaction) => Promise<T>): Promise<T> {
  const db = await openDatabase();
  try {
    const tx = db.transaction(stores, mode);
    const done = new Promise<void>((resolve, reject) => {
      tx.oncomplete = () => resolve();
      tx.onerror = () => reject(tx.error);
      tx.onabort = () => reject(tx.error ?? new Error("aborted"));
    });
    const result = await withTimeout(work(tx), "reading IndexedDB");
    await withTimeout(done, "writing to IndexedDB");
    return result;
  } finally {
    db.close();
  }
}

// Every record a cursor walks.
function each<T>(r: IDBRequest<IDBCursorWithValue | null>): Promise<T[]> {
  return new Promise((resolve, reject) => {
    const out: T[] = [];
    r.onsuccess = () => {
      const cursor = r.result;
      if (!cursor) { resolve(out); return; }
      out.push(cursor.value as T);
      cursor.continue();
    };
    r.onerror = () => reject(r.error);
  });
}

// --- Which file --------------------------------------------------------------------------

// The record of the file a handle names, or (without a handle) of a file with
// this name, size and bytes; made when there is none yet.
export async function fileRecord(name: string, handle: FileSystemFileHandle | null, bytes: Uint8Array): Promise<KeptFile> {
  const digest = await sha256(bytes);
  const known = await transaction([kFiles], "readonly", (tx) => each<KeptFile>(tx.objectStore(kFiles).openCursor()));
  for (const f of known) {
    if (handle) {
      if (f.handle && await withTimeout(f.handle.isSameEntry(handle), "comparing file handles")) return f;
    } else if (!f.handle && f.name === name && f.size === bytes.length && f.digests.includes(digest)) {
      return f;
    }
  }
  const record = { name, handle, size: bytes.length, digests: handle ? [] : [digest] };
  const id = await transaction([kFiles], "readwrite", (tx) => request(tx.objectStore(kFiles).add(record)));
  return { ...record, id: id as number };
}

// A file without a handle is saved by download: the bytes it then holds are
// the file's too, so that opening the downloaded file finds its history.
export async function knownBytes(file: KeptFile, bytes: Uint8Array): Promise<void> {
  if (file.handle) return;
  const digest = await sha256(bytes);
  if (file.digests.includes(digest)) return;
  file.digests.push(digest);
  file.size = bytes.length;
  await transaction([kFiles], "readwrite", (tx) => request(tx.objectStore(kFiles).put(file)));
}

// --- Versions ------------------------------------------------------------------------------

function recordsOf(versions: KeptVersion[]): VersionRecord[] {
  return versions.map((v) => ({ sequence: v.sequence ?? v.id, size: v.length, sha256: v.sha256 }));
}

// The file's versions, without their bytes.
function versionsOf(tx: IDBTransaction, file: KeptFile): Promise<KeptVersion[]> {
  return each<KeptVersion>(tx.objectStore(kVersions).index("file").openCursor(IDBKeyRange.only(file.id)));
}

// Newest first, in the core's order.
export async function listVersions(core: Core, file: KeptFile): Promise<KeptVersion[]> {
  const all = await transaction([kVersions], "readonly", (tx) => versionsOf(tx, file));
  const bySequence = new Map(all.map((v) => [v.sequence ?? v.id, v]));
  return core.newestFirst(recordsOf(all)).map((s) => bySequence.get(s)!);
}

export interface Kept {
  version: KeptVersion;
  plan: KeepPlan;  // plan.reuse: the newest version already held these bytes and stands for them
}

// Keeps bytes as the newest version of the file, before a write; nothing is
// removed here.
export async function keepVersion(core: Core, file: KeptFile, bytes: Uint8Array, now = Date.now()): Promise<Kept> {
  const copy = bytes.slice().buffer;
  const digest = await sha256(copy);
  const versions = await listVersions(core, file);
  const plan = core.planKeep(recordsOf(versions), copy.byteLength, digest);
  const reused = plan.reuse ? versions.find((v) => (v.sequence ?? v.id) === plan.sequence) : undefined;
  if (reused) return { version: reused, plan };
  const record = { file: file.id, sequence: plan.sequence, name: file.name, time: now, length: copy.byteLength,
                   sha256: digest };
  const id = await transaction([kVersions, kBytes], "readwrite", async (tx) => {
    const key = await request(tx.objectStore(kVersions).add(record));
    await request(tx.objectStore(kBytes).add(copy, key));
    return key;
  });
  return { version: { ...record, id: id as number }, plan: { ...plan, reuse: false } };
}

// After the write a version was kept for: a write that left the file as it
// was takes back what the keep added, a confirmed one lets the oldest beyond
// the limit go, one that may have damaged the file changes nothing.
export async function settleVersions(core: Core, file: KeptFile, kept: Kept | null, end: number): Promise<void> {
  if (!kept) return;
  const versions = await listVersions(core, file);
  const plan = core.planSettle(recordsOf(versions), kept.plan, end);
  const gone = new Set(plan.prune);
  if (plan.forget) gone.add(kept.plan.sequence);
  const ids = versions.filter((v) => gone.has(v.sequence ?? v.id)).map((v) => v.id);
  if (!ids.length) return;
  await transaction([kVersions, kBytes], "readwrite", async (tx) => {
    for (const id of ids) {
      await request(tx.objectStore(kVersions).delete(id));
      await request(tx.objectStore(kBytes).delete(id));
    }
  });
}

// The bytes of a version, or why they cannot be trusted.
export async function readVersion(v: KeptVersion): Promise<{ bytes: Uint8Array } | { error: string }> {
  const bytes = v.bytes ?? await transaction([kBytes], "readonly", (tx) =>
    request(tx.objectStore(kBytes).get(v.id) as IDBRequest<ArrayBuffer | undefined>));
  if (!(bytes instanceof ArrayBuffer) || bytes.byteLength !== v.length)
    return { error: `length ${bytes?.byteLength ?? 0} != ${v.length}` };
  const hash = await sha256(bytes);
  if (hash !== v.sha256) return { error: `SHA-256 ${hash} != ${v.sha256}` };
  return { bytes: new Uint8Array(bytes) };
}

// --- Persistence ---------------------------------------------------------------------------

// Asks the browser, once, to keep this site's data when space runs short.
// Not waited for: a browser may put the question to the user (Firefox does)
// and wait for the answer.
let asked = false;
export function askPersistence(): void {
  if (asked) return;
  asked = true;
  (navigator.storage as StorageManager | undefined)?.persist?.().catch(() => false);
}

// Whether the browser says it keeps this site's data (false where it cannot say).
export function persistent(): Promise<boolean> {
  const storage = navigator.storage as StorageManager | undefined;
  if (!storage?.persisted) return Promise.resolve(false);
  return withTimeout(storage.persisted(), "asking about persistent storage").catch(() => false);
}
