// A tiny static server for the built page, on the loopback address only.
// Usage: node serve.mjs SITE_DIR PORT [CACHE_CONTROL]: the Cache-Control the
// files are sent with, no-cache unless said (the tests also serve the page as
// ordinary static hosting does, with max-age and Last-Modified). With
// KESTROW_SERVE_LOG=1 it writes a line for every request after its address
// ("GET /main.js 200"), for counting what a visit fetches.
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize, resolve, sep } from "node:path";

const [dir, portText] = process.argv.slice(2);
const root = resolve(dir ?? ".");
const port = Number(portText ?? 8080);
const cacheControl = process.argv[4] ?? "no-cache";
const log = process.env.KESTROW_SERVE_LOG === "1";
const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm", ".svg": "image/svg+xml", ".webmanifest": "application/manifest+json",
};
// The page's own policy (from its meta tag), sent as a header as well, with
// what only a header can say.
const html = await readFile(join(root, "index.html"), "utf8");
const policy = /http-equiv="Content-Security-Policy" content="([^"]*)"/.exec(html)?.[1] ?? "default-src 'self'";

const server = createServer(async (req, res) => {
  const path = decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname);
  const file = normalize(join(root, path.endsWith("/") ? `${path}index.html` : path));
  if (file !== root && !file.startsWith(root + sep)) { res.writeHead(403).end(); return; }
  try {
    const body = await readFile(file);
    const { mtime } = await stat(file);
    res.writeHead(200, {
      "Content-Type": types[extname(file)] ?? "application/octet-stream",
      "Content-Security-Policy": `${policy}; frame-ancestors 'self'`,
      "X-Content-Type-Options": "nosniff",
      "Cache-Control": cacheControl,
      "Last-Modified": mtime.toUTCString(),
    });
    res.end(body);
    if (log) console.log(`${req.method} ${path} 200`);
  } catch {
    res.writeHead(404, { "Content-Type": "text/plain" }).end("not found");
    if (log) console.log(`${req.method} ${path} 404`);
  }
});
server.listen(port, "127.0.0.1", () => console.log(`http://127.0.0.1:${server.address().port}/`));
