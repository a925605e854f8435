// The WebAssembly core as the page sees it. Its types (core_api.ts) are
// generated from the binding files and the text tables by core_types.mjs
// before every type check, so a name the bindings do not register does not
// compile. Every table, limit and rule comes from there; core_loader.ts
// loads it.
export type * from "./core_api";
export { Box } from "./core_api";

// Qt-style "%1" placeholders, as the shared texts carry them.
export function arg(text: string, ...values: (string | number)[]): string {
  return text.replace(/%(\d)/g, (whole, n: string) => {
    const v = values[Number(n) - 1];
    return v === undefined ? whole : String(v);
  });
}
