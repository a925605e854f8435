// The WebAssembly core as the page sees it. Its types (core_api.ts) are
// generated from the binding files and the text tables by core_types.mjs
// before every type check, so a name the bindings do not register does not
// compile. Every table, limit and rule comes from there.
import type { Core } from "./core_api";

export type * from "./core_api";
export { Box } from "./core_api";

type Receive = (instance: WebAssembly.Instance, module: WebAssembly.Module) => void;
type Factory = (options: { instantiateWasm: (imports: WebAssembly.Imports, receive: Receive) => object }) => Promise<Core>;
// The core's module and wasm names, by their contents, written in by the build.
declare const KESTROW_CORE_MODULE: string;
declare const KESTROW_CORE_WASM: string;

// Both start as soon as the page's script runs, side by side: the module's
// own fetch of its wasm would start only once the module had loaded and run.
const coreModule = import(/* @vite-ignore */ new URL(KESTROW_CORE_MODULE, import.meta.url).href) as Promise<{ default: Factory }>;
const coreWasm = (async () => {
  const response = fetch(new URL(KESTROW_CORE_WASM, import.meta.url), { credentials: "same-origin" });
  try {
    return await WebAssembly.compileStreaming(response);
  } catch {
    // A server that sends the wasm under another type: compiled from its bytes.
    return WebAssembly.compile(await (await response).clone().arrayBuffer());
  }
})();

export async function loadCore(): Promise<Core> {
  const { default: factory } = await coreModule;
  return factory({
    instantiateWasm(imports, receive) {
      void coreWasm.then(async (module) => receive(await WebAssembly.instantiate(module, imports), module));
      return {};
    },
  });
}

// Qt-style "%1" placeholders, as the shared texts carry them.
export function arg(text: string, ...values: (string | number)[]): string {
  return text.replace(/%(\d)/g, (whole, n: string) => {
    const v = values[Number(n) - 1];
    return v === undefined ? whole : String(v);
  });
}
