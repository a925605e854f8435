// WebKitGTK: Debian's WebKitWebDriver driving MiniBrowser (in automation
// mode, under the X server the test runs in) through selenium-webdriver.
// Its window cannot be narrower than 447 px, so a narrower page is a
// same-origin frame of that width; a file input is answered by sending the
// file's path to it, as WebDriver does, instead of opening the native picker.
import { type ChildProcess, spawn } from "node:child_process";
import { rmSync } from "node:fs";
import { createServer } from "node:net";
import { join } from "node:path";
import { Builder, By, Capabilities, Key, type WebDriver, type WebElement } from "selenium-webdriver";
import { type Engine, finishedFiles, findInPage, pause, type Target, temporaryHome, uploadFile } from "./engine";

const kNarrowest = 447;
const keys: Record<string, string> = {
  Control: Key.CONTROL, Alt: Key.ALT, Shift: Key.SHIFT, Tab: Key.TAB, Escape: Key.ESCAPE, Enter: Key.ENTER,
  ArrowDown: Key.ARROW_DOWN, ArrowUp: Key.ARROW_UP, ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT,
  F5: Key.F5, F11: Key.F11, F12: Key.F12, Backspace: Key.BACK_SPACE,
};

async function freePort(): Promise<number> {
  return new Promise((resolve) => {
    const s = createServer().listen(0, "127.0.0.1", () => {
      const { port } = s.address() as { port: number };
      s.close(() => resolve(port));
    });
  });
}

async function started(driverProcess: ChildProcess, port: number): Promise<void> {
  for (let i = 0; i < 100; i++) {
    if (driverProcess.exitCode !== null) throw new Error("WebKitWebDriver ended");
    const ok = await fetch(`http://127.0.0.1:${port}/status`).then((r) => r.ok, () => false);
    if (ok) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("WebKitWebDriver did not start");
}

export async function launchWebKit(): Promise<Engine> {
  const home = temporaryHome("webkit");
  const port = await freePort();
  const driverProcess = spawn(process.env.KESTROW_WEBKIT_DRIVER ?? "/usr/bin/WebKitWebDriver", [`--port=${port}`], {
    stdio: "ignore", env: { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, ".config"), LANG: "ja_JP.UTF-8" },
  });
  const newSession = () => new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(new Capabilities({
    browserName: "MiniBrowser",
    "webkitgtk:browserOptions": {
      binary: process.env.KESTROW_MINIBROWSER ?? "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
      args: ["--automation"],
    },
  })).build();
  let driver: WebDriver;
  try {
    await started(driverProcess, port);
    driver = await newSession();
  } catch (e) {
    driverProcess.kill();
    throw e;
  }
  const evaluate = <R>(source: string, arg: unknown): Promise<R> =>
    driver.executeScript(`return (${source})(arguments[0])`, arg) as Promise<R>;
  const run = <A, R>(fn: (arg: A) => R | Promise<R>, arg: A): Promise<R> => evaluate(fn.toString(), arg);
  const find = async (target: Target): Promise<WebElement> => {
    const source = `return (${findInPage.toString()})(arguments[0])`;
    return driver.wait<WebElement>(async () => (await driver.executeScript(source, target)) as WebElement, 10_000,
                       `not found: ${JSON.stringify(target)}`);
  };
  const chord = (key: string) => {
    const parts = key.split("+").map((k) => keys[k] ?? k);
    const actions = driver.actions();
    for (const k of parts.slice(0, -1)) actions.keyDown(k);
    actions.sendKeys(parts[parts.length - 1]);
    for (const k of parts.slice(0, -1).reverse()) actions.keyUp(k);
    return actions.perform();
  };
  return {
    name: "webkit",
    async load(url, width, height) {
      await driver.manage().window().setRect({ width: Math.max(width, kNarrowest), height });
      // MiniBrowser stacks a bar for each download above the page: the
      // window grows by what they take, so that the page keeps its height.
      const taken = height - ((await driver.executeScript("return innerHeight")) as number);
      if (taken > 0) await driver.manage().window().setRect({ width: Math.max(width, kNarrowest), height: height + taken });
      if (width >= kNarrowest) { await driver.get(url); return; }
      // Any other document of the page's origin holds the frame.
      await driver.get(new URL("frame-host", url).href);
      const frame = await driver.executeScript(`
        const f = document.createElement("iframe");
        f.style.cssText = "border:0;display:block;width:" + arguments[1] + "px;height:" + arguments[2] + "px";
        f.src = arguments[0];
        document.body.replaceChildren(f);
        return f;`, url, width, height) as WebElement;
      await driver.switchTo().frame(frame);
    },
    evaluate,
    // A control that has just appeared (a dialog's button) may not take a
    // click for a moment in WebKit: the click is tried again until it does.
    async click(target) {
      const end = Date.now() + 5_000;
      for (;;) {
        try {
          await (await find(target)).click();
          return;
        } catch (e) {
          const retry = e instanceof Error && /NotInteractable|ClickIntercepted|StaleElement/.test(e.name);
          if (!retry || Date.now() > end) throw e;
          await pause();
        }
      }
    },
    press: chord,
    type: (text) => driver.actions().sendKeys(text).perform(),
    // What an input method hands the page: the whole conversion at once.
    async commit(text) { await run((t) => { document.execCommand("insertText", false, t); }, text); },
    async chooseFile(open, name, content) {
      const path = uploadFile(home, name, content);
      await run(() => {
        const click = HTMLInputElement.prototype.click;
        HTMLInputElement.prototype.click = function (this: HTMLInputElement) {
          if (this.type !== "file") { click.call(this); return; }
          HTMLInputElement.prototype.click = click;
          this.dataset.kestrowPicker = "";
          this.style.cssText = "position:fixed;left:0;top:0;opacity:0.01";
          document.body.append(this);
        };
      }, null);
      await open();
      const input = await driver.wait(async () => (await driver.findElements(By.css("input[data-kestrow-picker]")))[0],
                                      10_000, "no file input");
      await input.sendKeys(path);
      await run(() => document.querySelector("input[data-kestrow-picker]")?.remove(), null);
    },
    downloads: async () => finishedFiles(home),
    async close() {
      try { await driver.quit(); } finally { driverProcess.kill(); rmSync(home, { recursive: true, force: true }); }
    },
  };
}
