// Kept versions: a file's bytes as they were before a save, in this browser's
// IndexedDB, the newest few per file name. Each carries its length and
// SHA-256, checked before it is handed back.

export interface KeptVersion {
  id: number;
  name: string;
  time: number;      // ms since the epoch
  length: number;
  sha256: string;
  bytes: ArrayBuffer;
}

const kDatabase = "kestrowmanda";
const kStore = "versions";

function request<T>(r: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

function openDatabase(): Promise<IDBDatabase> {
  const r = indexedDB.open(kDatabase, 1);
  r.onupgradeneeded = () => {
    const store = r.result.createObjectStore(kStore, { keyPath: "id", autoIncrement: true });
    store.createIndex("name", "name");
  };
  return request(r);
}

// The core's SHA-256: crypto.subtle is missing where the page is served over
// plain http by any name but localhost (a phone reaching a PC on the LAN).
let hasher: (bytes: Uint8Array) => string = () => { throw new Error("no hasher"); };
export function setHasher(hash: (bytes: Uint8Array) => string): void { hasher = hash; }

export async function sha256(bytes: ArrayBuffer | Uint8Array): Promise<string> {
  return hasher(bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes));
}

async function transaction<T>(mode: IDBTransactionMode, work: (store: IDBObjectStore) => Promise<T>): Promise<T> {
  const db = await openDatabase();
  try {
    const tx = db.transaction(kStore, mode);
    const done = new Promise<void>((resolve, reject) => {
      tx.oncomplete = () => resolve();
      tx.onerror = () => reject(tx.error);
      tx.onabort = () => reject(tx.error);
    });
    const result = await work(tx.objectStore(kStore));
    await done;
    return result;
  } finally {
    db.close();
  }
}

// Newest first.
export async function listVersions(name: string): Promise<KeptVersion[]> {
  const all = await transaction("readonly", (s) => request(s.index("name").getAll(name) as IDBRequest<KeptVersion[]>));
  return all.sort((a, b) => b.time - a.time || b.id - a.id);
}

// Keeps bytes as a version of the file `name`; the oldest beyond `kept` (the
// number the desktop keeps too, from the core's tables) go.
export async function keepVersion(name: string, bytes: Uint8Array, kept: number): Promise<void> {
  const copy = bytes.slice().buffer;
  const record = { name, time: Date.now(), length: copy.byteLength, sha256: await sha256(copy), bytes: copy };
  // The oldest go by their keys alone (the store's sequence): reading every
  // version's bytes to find them would double a save's time.
  await transaction("readwrite", async (s) => {
    await request(s.add(record));
    const keys = (await request(s.index("name").getAllKeys(name))) as number[];
    keys.sort((a, b) => a - b);
    for (const id of keys.slice(0, Math.max(0, keys.length - kept))) await request(s.delete(id));
  });
}

// The bytes of a version, or why they cannot be trusted.
export async function readVersion(v: KeptVersion): Promise<{ bytes: Uint8Array } | { error: string }> {
  if (!(v.bytes instanceof ArrayBuffer) || v.bytes.byteLength !== v.length)
    return { error: `length ${v.bytes?.byteLength ?? 0} != ${v.length}` };
  const hash = await sha256(v.bytes);
  if (hash !== v.sha256) return { error: `SHA-256 ${hash} != ${v.sha256}` };
  return { bytes: new Uint8Array(v.bytes) };
}
