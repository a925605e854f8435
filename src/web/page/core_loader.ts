// Loads the WebAssembly core: its wasm is fetched as soon as the page's
// script runs, its module (JavaScript to parse and run) once it is asked for,
// after the page's first frame.
import type { Core } from "./core_api";

type Receive = (instance: WebAssembly.Instance, module: WebAssembly.Module) => void;
type Factory = (options: { instantiateWasm: (imports: WebAssembly.Imports, receive: Receive) => object }) => Promise<Core>;
// The core's module and wasm names, by their contents, written in by the build.
declare const KESTROW_CORE_MODULE: string;
declare const KESTROW_CORE_WASM: string;

// The wasm is fetched and compiled beside the page's own work: the module's
// own fetch of it would start only once the module had loaded and run.
const wasmResponse = fetch(new URL(KESTROW_CORE_WASM, import.meta.url), { credentials: "same-origin" });
// A copy of the wasm as fetched, for the service worker's first install: a
// browser without an HTTP cache (WebKit's automated one) would fetch it again.
export const coreWasmCopy = wasmResponse.then((r) => r.clone());
const coreWasm = (async () => {
  try {
    return await WebAssembly.compileStreaming(wasmResponse.then((r) => r.clone()));
  } catch {
    // A server that sends the wasm under another type: compiled from its bytes.
    return WebAssembly.compile(await (await coreWasmCopy).clone().arrayBuffer());
  }
})();

export async function loadCore(): Promise<Core> {
  const { default: factory } = await (import(/* @vite-ignore */ new URL(KESTROW_CORE_MODULE, import.meta.url).href) as Promise<{ default: Factory }>);
  return factory({
    instantiateWasm(imports, receive) {
      void coreWasm.then(async (module) => receive(await WebAssembly.instantiate(module, imports), module));
      return {};
    },
  });
}
