// Keeps the page's own files so that it starts with no network after the
// first visit. The list and its version are written in by the build; every
// file but the page itself is named by its contents.
declare const KESTROW_FILES: string[];
declare const KESTROW_HASHED: string[];
declare const KESTROW_VERSION: string;

const worker = self as unknown as ServiceWorkerGlobalScope;
const kPrefix = "kestrowmanda-";
const cacheName = `${kPrefix}${KESTROW_VERSION}`;
// The files the page has just loaded, handed over for the first install (see window_start.ts).
const kLoadedCache = `${kPrefix}loaded`;

// A file named by its contents is the same in any cache: the copy the page
// has just loaded is taken from what the page handed over, or from the
// browser's cache, not fetched again. The
// page itself and the rest bypass that cache, so that ordinary caching by the
// server (Last-Modified, max-age) cannot keep an old build, except on the
// first install, when the page in the browser's cache is the one just loaded.
worker.addEventListener("install", (event: ExtendableEvent) => {
  event.waitUntil((async () => {
    const first = !worker.registration.active;
    const cache = await caches.open(cacheName);
    // What the page handed over (on a first visit: it is what it loaded).
    const loaded = await caches.open(kLoadedCache);
    const take = async (f: string, reuse: boolean) => {
      const response = (reuse ? await loaded.match(f) : undefined) ??
        await fetch(new Request(f, { cache: reuse ? "force-cache" : "reload" }));
      if (!response.ok) throw new Error(`${f}: ${response.status}`);
      return response;
    };
    const page = await take("./", first);
    await cache.put("./index.html", page.clone());
    await cache.put("./", page);
    await Promise.all(KESTROW_FILES.filter((f) => f !== "./" && f !== "./index.html").map(async (f) => {
      await cache.put(f, await take(f, first || KESTROW_HASHED.includes(f)));
    }));
    await worker.skipWaiting();
  })());
});

// Only this page's own older caches go; the origin may hold others'.
worker.addEventListener("activate", (event: ExtendableEvent) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys()) if (key.startsWith(kPrefix) && key !== cacheName) await caches.delete(key);
    await worker.clients.claim();
  })());
});

// The page tells which build it runs; the answer says whether this one is another.
worker.addEventListener("message", (event: ExtendableMessageEvent) => {
  if (event.data?.type === "files") event.ports[0]?.postMessage(KESTROW_FILES);
});

worker.addEventListener("fetch", (event: FetchEvent) => {
  const url = new URL(event.request.url);
  if (event.request.method !== "GET" || url.origin !== worker.location.origin) return;
  const scope = new URL(worker.registration.scope);
  const path = url.pathname.slice(scope.pathname.length);
  // The page itself comes from the network while there is one: it names the
  // files of the newest build.
  if (event.request.mode === "navigate" || path === "" || path === "index.html") {
    event.respondWith((async () => {
      try {
        const fresh = await fetch(event.request, { cache: "no-cache" });
        if (fresh.ok) return fresh;
      } catch { /* no network: the kept page */ }
      const cache = await caches.open(cacheName);
      return (await cache.match(path === "index.html" ? "./index.html" : "./")) ?? Response.error();
    })());
    return;
  }
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    const hit = await cache.match(event.request, { ignoreSearch: true });
    return hit ?? fetch(event.request);
  })());
});
