// The browser edition's tests: Debian's Chromium, as its headless shell (the
// same engine without the browser's own windows, for about a third less CPU
// a test), against the built site served by serve.mjs, which Playwright
// starts and stops. The flows every engine runs (every_engine.test.ts) start
// the whole browser themselves, as players have it.
import { createServer } from "node:net";
import { defineConfig } from "@playwright/test";
import { chromiumArgs } from "./tests/engines/chromium";

// A port nobody uses, chosen once: the workers inherit it with the environment.
async function freePort(): Promise<number> {
  return new Promise((resolve) => {
    const s = createServer().listen(0, "127.0.0.1", () => {
      const { port } = s.address() as { port: number };
      s.close(() => resolve(port));
    });
  });
}
process.env.KESTROW_WEB_TEST_PORT ??= String(await freePort());
const port = Number(process.env.KESTROW_WEB_TEST_PORT);
const site = process.env.KESTROW_WEB_SITE ?? "../../build-web/site";

export default defineConfig({
  testDir: "tests",
  timeout: 60_000,
  workers: 1,
  reporter: [["list"]],
  outputDir: process.env.KESTROW_WEB_TEST_OUTPUT ?? "test-results",
  use: {
    baseURL: `http://127.0.0.1:${port}/`,
    browserName: "chromium",
    launchOptions: { executablePath: process.env.KESTROW_CHROMIUM_SHELL ?? "/usr/bin/chromium-headless-shell", args: chromiumArgs },
    locale: "ja-JP",
    acceptDownloads: true,
  },
  webServer: {
    command: `node serve.mjs ${site} ${port}`,
    url: `http://127.0.0.1:${port}/`,
    reuseExistingServer: false,
    stdout: "ignore",
  },
});
