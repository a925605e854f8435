// Keeps the page's own files so that it starts with no network after the
// first visit. The list and its version are written in by the build.
declare const KESTROW_FILES: string[];
declare const KESTROW_VERSION: string;

const worker = self as unknown as ServiceWorkerGlobalScope;
const cacheName = `kestrowmanda-${KESTROW_VERSION}`;

worker.addEventListener("install", (event: ExtendableEvent) => {
  event.waitUntil(caches.open(cacheName).then((c) => c.addAll(KESTROW_FILES)).then(() => worker.skipWaiting()));
});

worker.addEventListener("activate", (event: ExtendableEvent) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys()) if (key !== cacheName) await caches.delete(key);
    await worker.clients.claim();
  })());
});

worker.addEventListener("fetch", (event: FetchEvent) => {
  const url = new URL(event.request.url);
  if (event.request.method !== "GET" || url.origin !== worker.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    const hit = await cache.match(event.request, { ignoreSearch: true });
    return hit ?? fetch(event.request);
  })());
});
