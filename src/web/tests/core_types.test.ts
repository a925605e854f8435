// The generator of the page's types of the core (core_types.mjs), on small
// binding files of its own: it reads every binding file of the target, and
// it stops, saying where, at what it cannot give a type, rather than leave a
// binding out of the page's types.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { expect, test } from "@playwright/test";
import { coreTypes } from "../core_types.mjs";

const srcDir = fileURLToPath(new URL("../..", import.meta.url));

function generated(files: Record<string, string>): string {
  const webDir = mkdtempSync(join(tmpdir(), "core-types-"));
  try {
    for (const [name, text] of Object.entries(files)) writeFileSync(join(webDir, name), text);
    return coreTypes({ webDir, srcDir });
  } finally {
    rmSync(webDir, { recursive: true, force: true });
  }
}

const cmake = "add_executable(kestrow_core_web bindings.cpp)\ntarget_sources(kestrow_core_web PRIVATE bindings_save.cpp)\n";
const main = `
int Answer(const std::string& question) { return 42; }
EMSCRIPTEN_BINDINGS(main) { emscripten::function("answer", &Answer); }
`;

test("every binding file the target lists is read, value objects and classes too", () => {
  const text = generated({
    "CMakeLists.txt": cmake,
    "bindings.cpp": main,
    "bindings_save.cpp": `
struct Plan {
  JsArray<std::string> regions = val::array();
  bool refuse;
};
class Saver {
 public:
  Plan plan(const JsBytes& now, int slot) const { return {}; }
};
EMSCRIPTEN_BINDINGS(save) {
  emscripten::value_object<Plan>("SavePlan").field("regions", &Plan::regions).field("refuse", &Plan::refuse);
  emscripten::class_<Saver>("Saver").constructor<>().function("plan", &Saver::plan);
}
`,
    // Not a source of the target: what it registers is not in the module.
    "unused.cpp": `int Gone() { return 0; }\nEMSCRIPTEN_BINDINGS(gone) { emscripten::function("gone", &Gone); }\n`,
  });
  expect(text).toContain("  answer(question: string): number;");
  expect(text).toContain("export interface SavePlan {\n  regions: string[];\n  refuse: boolean;\n}");
  expect(text).toContain("  plan(now: Uint8Array, slot: number): SavePlan;");
  expect(text).toContain("  Saver: new () => Saver;");
  expect(text).not.toContain("gone");
  expect(text).toMatch(/export type TextKey =[^;]*\| "MenuSave"/);
  expect(text).toContain("export const enum Box { Money = 0, Hours = 1, Minutes = 2, Actions = 3, BulkCount = 4 }");
});

const refused = [
  { what: "a bare val", code: `int Size(const val& bytes) { return 0; }\nEMSCRIPTEN_BINDINGS(b) { emscripten::function("size", &Size); }`,
    message: /size \(bytes\): "const val&" has no TypeScript type/ },
  { what: "a registration it cannot read",
    code: `int F() { return 0; }\nEMSCRIPTEN_BINDINGS(b) { emscripten::function("f", emscripten::select_overload<int()>(&F)); }`,
    message: /cannot read the registration/ },
  { what: "a function without its definition",
    code: `int F();\nEMSCRIPTEN_BINDINGS(b) { emscripten::function("f", &F); }`, message: /f: no declaration of F/ },
  { what: "a field the struct does not have",
    code: `struct S { int a; };\nint F() { return 0; }\nEMSCRIPTEN_BINDINGS(b) { emscripten::function("f", &F); emscripten::value_object<S>("S").field("b", &S::b); }`,
    message: /member b not found in S/ },
];
for (const r of refused) {
  test(`the generator stops at ${r.what}`, () => {
    expect(() => generated({ "CMakeLists.txt": "add_executable(kestrow_core_web bindings.cpp)\n", "bindings.cpp": r.code }))
      .toThrow(r.message);
  });
}

test("a source list it cannot read stops it", () => {
  expect(() => generated({ "CMakeLists.txt": "add_executable(kestrow_core_web ${SOURCES})\n", "bindings.cpp": main }))
    .toThrow(/list each source of kestrow_core_web by its name/);
});
