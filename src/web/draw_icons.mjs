// Draws the desktop icon as the PNGs a phone's home screen asks for, in the
// same Chromium the tests use, into icons/, with the drawn SVG's digest in
// icons/source.sha256: the site's build copies them and stops when the SVG
// has changed since. Run it by hand after changing the SVG (Playwright needs
// the newer Node: node_modules/.bin/node draw_icons.mjs).
import { createHash } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
const iconSource = join(here, "../../packaging/org.kestrowmanda.SaveEditor.svg");
const markup = readFileSync(iconSource, "utf8");
const browser = await chromium.launch({ executablePath: process.env.KESTROW_CHROMIUM ?? "/usr/bin/chromium" });
try {
  for (const size of [192, 512]) {
    const page = await browser.newPage({ viewport: { width: size, height: size } });
    await page.setContent(`<style>html,body{margin:0;background:transparent}svg{width:${size}px;height:${size}px;display:block}</style>${markup}`);
    await page.screenshot({ path: join(here, "icons", `icon-${size}.png`), omitBackground: true });
    await page.close();
  }
} finally {
  await browser.close();
}
writeFileSync(join(here, "icons/source.sha256"), `${createHash("sha256").update(markup).digest("hex")}\n`);
