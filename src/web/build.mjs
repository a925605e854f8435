// Builds the page into a static folder: generates the page's types of the
// core (core_types.mjs), type-checks and bundles the
// TypeScript, copies the core module and the static files, and writes the
// service worker's file list. Usage: node build.mjs CORE_DIR SITE_DIR
import { createHash } from "node:crypto";
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import * as esbuild from "esbuild";
import { writeCoreTypes } from "./core_types.mjs";

const here = dirname(fileURLToPath(import.meta.url));

// The desktop icon as the PNGs a phone's home screen asks for, drawn by the
// same Chromium the tests use.
async function renderIcons(svg, dir) {
  const { chromium } = await import("playwright-core");
  const browser = await chromium.launch({ executablePath: process.env.KESTROW_CHROMIUM ?? "/usr/bin/chromium" });
  try {
    const markup = readFileSync(svg, "utf8");
    for (const size of [192, 512]) {
      const page = await browser.newPage({ viewport: { width: size, height: size } });
      await page.setContent(`<style>html,body{margin:0;background:transparent}svg{width:${size}px;height:${size}px;display:block}</style>${markup}`);
      await page.screenshot({ path: join(dir, `icon-${size}.png`), omitBackground: true });
      await page.close();
    }
  } finally {
    await browser.close();
  }
}
const [coreDir, siteDir] = process.argv.slice(2).map((p) => resolve(p));
if (!coreDir || !siteDir) throw new Error("usage: node build.mjs CORE_DIR SITE_DIR");

// The page's types of the core, from the binding files, before the check
// that holds the page to them.
writeCoreTypes();
execFileSync(join(here, "node_modules/.bin/tsc"), ["-p", here], { stdio: "inherit" });

rmSync(siteDir, { recursive: true, force: true });
mkdirSync(siteDir, { recursive: true });

// The window's title, from the shared text table: the page shows it before
// the core has loaded, and a phone's home screen names the app by it.
const texts = readFileSync(join(here, "../texts/window_texts.h"), "utf8");
const title = /X\(kTitle, "([^"]*)"\)/.exec(texts)?.[1];
if (!title) throw new Error("kTitle not found in window_texts.h");

for (const name of readdirSync(join(here, "static"))) {
  const text = readFileSync(join(here, "static", name), "utf8");
  writeFileSync(join(siteDir, name), text.replaceAll("@TITLE@", title));
}
const icon = join(here, "../../packaging/org.kestrowmanda.SaveEditor.svg");
copyFileSync(icon, join(siteDir, "icon.svg"));
await renderIcons(icon, siteDir);
for (const name of ["kestrow_core.js", "kestrow_core.wasm"]) copyFileSync(join(coreDir, name), join(siteDir, name));

await esbuild.build({
  entryPoints: [join(here, "page/main.ts")],
  outfile: join(siteDir, "main.js"),
  bundle: true,
  format: "esm",
  target: "es2022",
  minify: true,
  external: ["./kestrow_core.js"],
  logLevel: "warning",
});

const files = readdirSync(siteDir).sort();
const version = createHash("sha256");
for (const f of files) version.update(f).update(readFileSync(join(siteDir, f)));
await esbuild.build({
  entryPoints: [join(here, "page/sw.ts")],
  outfile: join(siteDir, "sw.js"),
  bundle: true,
  format: "iife",
  target: "es2022",
  minify: true,
  define: {
    KESTROW_FILES: JSON.stringify(["./", ...files.filter((f) => f !== "index.html").map((f) => `./${f}`)]),
    KESTROW_VERSION: JSON.stringify(version.digest("hex").slice(0, 16)),
  },
  logLevel: "warning",
});
console.log(`built ${siteDir}`);
