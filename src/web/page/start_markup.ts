// What the build runs (under a DOM of its own, with the core): the start
// screen's markup, from the same MainWindow the page builds.
import type { Core } from "./core";
import { MainWindow } from "./main_window";
import { markup } from "./start_screen";

export function startMarkup(core: Core): string {
  return markup(new MainWindow(core, core.tables(), core.texts()).element);
}
