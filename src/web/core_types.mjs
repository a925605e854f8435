// Writes page/core_api.ts, the page's TypeScript view of the WebAssembly core,
// from the core's own sources, so that tsc refuses a page that calls a
// function the bindings do not register, reads a field they do not set, or
// names a text the text tables do not hold. Read:
// - every binding file of the core's target (as CMakeLists.txt lists its
//   sources) and the headers beside them: the EMSCRIPTEN_BINDINGS registrations (function,
//   class_ with constructor and function, value_object with field) and the
//   C++ declarations they point to, whose types js_types.h names;
// - the text tables (src/texts), for the union of the texts' keys;
// - the entry box tags (src/fields/entry_rules.h), for the page's Box enum.
// Anything it does not understand stops the build with the place and the
// reason. Usage: node core_types.mjs (or import and call writeCoreTypes).
import { readFileSync, readdirSync, renameSync, writeFileSync, existsSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const src = join(here, "..");

class GenError extends Error {}
const fail = (where, what) => { throw new GenError(`core_types: ${where}: ${what}`); };

// The source without comments, string literals kept (a "//" in a text stays).
function stripComments(text) {
  let out = "";
  for (let i = 0; i < text.length;) {
    const c = text[i];
    if (c === '"' || c === "'") {
      let j = i + 1;
      while (j < text.length && text[j] !== c) j += text[j] === "\\" ? 2 : 1;
      out += text.slice(i, j + 1);
      i = j + 1;
    } else if (text.startsWith("//", i)) {
      while (i < text.length && text[i] !== "\n") i++;
    } else if (text.startsWith("/*", i)) {
      const end = text.indexOf("*/", i + 2);
      out += " ";
      i = end < 0 ? text.length : end + 2;
    } else {
      out += c;
      i++;
    }
  }
  return out;
}

// The text between the brace at `open` and its partner.
function braced(text, open) {
  let depth = 0;
  for (let i = open; i < text.length; i++) {
    if (text[i] === "{") depth++;
    else if (text[i] === "}" && --depth === 0) return text.slice(open + 1, i);
  }
  return null;
}

// Splits at top-level commas (not those inside <...>).
function splitTop(text) {
  const parts = [];
  let depth = 0, start = 0;
  for (let i = 0; i < text.length; i++) {
    if (text[i] === "<") depth++;
    else if (text[i] === ">") depth--;
    else if (text[i] === "," && depth === 0) { parts.push(text.slice(start, i)); start = i + 1; }
  }
  if (text.slice(start).trim()) parts.push(text.slice(start));
  return parts.map((p) => p.trim()).filter(Boolean);
}

const escape = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

const numberTypes = new Set(["int", "unsigned", "unsigned int", "long", "unsigned long", "short", "double", "float",
  "std::size_t", "size_t", "std::int8_t", "std::uint8_t", "std::int16_t", "std::uint16_t", "std::int32_t",
  "std::uint32_t"]);

class Sources {
  constructor(files) {
    this.files = files.map((f) => ({ name: f, text: stripComments(readFileSync(f, "utf8")) }));
  }
  // The body of `struct Name {` or `class Name {` in any of the files.
  classBody(name) {
    for (const f of this.files) {
      const m = new RegExp(`\\b(?:struct|class)\\s+${escape(name)}\\b[^;{]*\\{`).exec(f.text);
      if (m) return { file: f.name, body: braced(f.text, m.index + m[0].length - 1) };
    }
    return null;
  }
  // The declaration `RET name(PARAMS) [const] {` in `text`.
  static declaration(text, name) {
    const m = new RegExp(`^[ \\t]*(?:static\\s+|inline\\s+|constexpr\\s+)*([^\\n;{}()]*?[\\w>&*])\\s+${escape(name)}\\s*\\(([^()]*)\\)\\s*(?:const\\s*)?\\{`, "m").exec(text);
    return m ? { returns: m[1].trim(), params: splitTop(m[2]) } : null;
  }
  functionDeclaration(name) {
    for (const f of this.files) {
      const d = Sources.declaration(f.text, name);
      if (d) return d;
    }
    return null;
  }
}

function collectRegistrations(sources) {
  const functions = [], classes = [], objects = [];
  for (const f of sources.files) {
    for (const m of f.text.matchAll(/EMSCRIPTEN_BINDINGS\s*\(\s*\w+\s*\)\s*\{/g)) {
      const body = braced(f.text, m.index + m[0].length - 1);
      for (const raw of body.split(";")) {
        // Every statement is a registration the page's types must show, or a using.
        const statement = raw.replace(/\s+/g, " ").trim().replace(/^(?=(?:function|class_|value_object)\b)/, "emscripten::");
        if (!statement || statement.startsWith("using ")) continue;
        let r;
        if ((r = /^emscripten::function\("(\w+)", &([\w:]+)\)$/.exec(statement))) {
          functions.push({ js: r[1], cpp: r[2], file: f.name });
        } else if ((r = /^emscripten::class_<([\w:]+)>\("(\w+)"\)((?: ?\.\w+(?:<[^>]*>)?\([^)]*\))*)$/.exec(statement))) {
          const cls = { cpp: r[1], js: r[2], constructors: [], methods: [], file: f.name };
          for (const c of r[3].matchAll(/\.(\w+)(?:<([^>]*)>)?\(([^)]*)\)/g)) {
            if (c[1] === "constructor") cls.constructors.push(splitTop(c[2] ?? ""));
            else if (c[1] === "function") {
              const fm = /^"(\w+)", &([\w:]+)::(\w+)$/.exec(c[3].trim());
              if (!fm) fail(f.name, `class ${r[2]}: cannot read .function(${c[3]})`);
              cls.methods.push({ js: fm[1], cpp: fm[3] });
            } else fail(f.name, `class ${r[2]}: .${c[1]} is not one the generator knows (constructor, function)`);
          }
          classes.push(cls);
        } else if ((r = /^emscripten::value_object<([\w:]+)>\("(\w+)"\)((?: ?\.field\("\w+", &[\w:]+\))*)$/.exec(statement))) {
          const obj = { cpp: r[1], js: r[2], fields: [], file: f.name };
          for (const c of r[3].matchAll(/\.field\("(\w+)", &([\w:]+)::(\w+)\)/g)) obj.fields.push({ js: c[1], cpp: c[3] });
          objects.push(obj);
        } else {
          fail(f.name, `cannot read the registration "${statement.slice(0, 80)}"`);
        }
      }
    }
  }
  return { functions, classes, objects };
}

// The sources of the core's target as CMakeLists.txt lists them, and the headers beside them.
function bindingFiles(webDir) {
  const cmake = readFileSync(join(webDir, "CMakeLists.txt"), "utf8").replace(/#.*$/gm, "");
  const listed = [];
  for (const m of cmake.matchAll(/\b(?:add_executable|target_sources)\(\s*kestrow_core_web\b([^)]*)\)/g))
    for (const word of m[1].trim().split(/\s+/).filter(Boolean)) {
      if (/^(PRIVATE|PUBLIC|INTERFACE)$/.test(word)) continue;
      if (!/^[\w./-]+\.(cpp|h)$/.test(word))
        fail(join(webDir, "CMakeLists.txt"), `"${word}": list each source of kestrow_core_web by its name`);
      listed.push(join(webDir, word));
    }
  if (!listed.length) fail(join(webDir, "CMakeLists.txt"), "no sources of kestrow_core_web found");
  const headers = readdirSync(webDir).filter((n) => n.endsWith(".h")).map((n) => join(webDir, n));
  return [...new Set([...listed, ...headers])];
}

function generate({ webDir = here, srcDir = src } = {}) {
  const sources = new Sources(bindingFiles(webDir));
  const { functions, classes, objects } = collectRegistrations(sources);
  if (!functions.length) fail(webDir, "no EMSCRIPTEN_BINDINGS registrations found");
  const objectNames = new Map(objects.map((o) => [o.cpp.replace(/^.*::/, ""), o.js]));

  const ts = (cpp, where) => {
    const t = cpp.replace(/\bconst\b/g, "").replace(/&/g, "").replace(/\s+/g, " ").trim();
    const array = /^JsArray<(.+)>$/.exec(t);
    if (array) return `${ts(array[1], where)}[]`;
    if (t === "void") return "void";
    if (t === "bool") return "boolean";
    if (numberTypes.has(t)) return "number";
    if (t === "std::string") return "string";
    if (t === "JsBytes") return "Uint8Array";
    if (t === "JsTexts") return "Texts";
    if (objectNames.has(t)) return objectNames.get(t);
    return fail(where, `"${cpp}" has no TypeScript type: name what crosses with js_types.h (JsArray<T>, JsBytes, ` +
                       "JsTexts), a registered value_object, a number, bool or std::string");
  };
  const signature = (d, where) => {
    const params = d.params.map((p) => {
      const m = /^(.*?[\w>&*])\s*\b(\w+)$/.exec(p);
      if (!m) fail(where, `cannot read the parameter "${p}"`);
      return `${m[2]}: ${ts(m[1], `${where} (${m[2]})`)}`;
    });
    return `(${params.join(", ")}): ${ts(d.returns, `${where} (result)`)}`;
  };

  const out = ["// Generated by core_types.mjs from the core's binding files and text tables; do not edit.", ""];

  const keys = [];
  for (const table of ["window_texts.h", "web_texts.h"])
    for (const m of readFileSync(join(srcDir, "texts", table), "utf8").matchAll(/\bX\(k(\w+),/g)) keys.push(m[1]);
  if (!keys.length) fail(join(srcDir, "texts"), "no texts found");
  out.push("// The name of every text the core hands over.");
  out.push(`export type TextKey =\n${keys.map((k) => `  | "${k}"`).join("\n")};`);
  out.push("export type Texts = Readonly<Record<TextKey, string>>;", "");

  for (const o of objects) {
    const struct = sources.classBody(o.cpp.replace(/^.*::/, ""));
    if (!struct) fail(o.file, `value_object ${o.js}: struct ${o.cpp} not found`);
    const lines = o.fields.map((f) => {
      const m = new RegExp(`(?:^|[;{}])\\s*([^;{}()]*?[\\w>&*])\\s+${escape(f.cpp)}\\s*(?:=[^;]*|\\{[^;]*\\})?;`).exec(struct.body);
      if (!m) fail(struct.file, `value_object ${o.js}: member ${f.cpp} not found in ${o.cpp}`);
      return `  ${f.js}: ${ts(m[1], `${o.js}.${f.js}`)};`;
    });
    out.push(`export interface ${o.js} {`, ...lines, "}", "");
  }

  for (const c of classes) {
    const cls = sources.classBody(c.cpp.replace(/^.*::/, ""));
    if (!cls) fail(c.file, `class ${c.js}: ${c.cpp} not found`);
    const lines = c.methods.map((m) => {
      const d = Sources.declaration(cls.body, m.cpp);
      if (!d) fail(cls.file, `${c.js}.${m.js}: no declaration of ${c.cpp}::${m.cpp} with its body`);
      return `  ${m.js}${signature(d, `${c.js}.${m.js}`)};`;
    });
    out.push(`export interface ${c.js} {`, ...lines, "  // Frees the C++ object; embind gives every class this.", "  delete(): void;", "}", "");
  }

  const core = functions.map((f) => {
    const d = sources.functionDeclaration(f.cpp.replace(/^.*::/, ""));
    if (!d) fail(f.file, `${f.js}: no declaration of ${f.cpp} with its body`);
    return `  ${f.js}${signature(d, f.js)};`;
  });
  for (const c of classes)
    for (const params of c.constructors.length ? c.constructors : [[]])
      core.push(`  ${c.js}: new (${params.map((p, i) => `a${i}: ${ts(p, `${c.js} constructor`)}`).join(", ")}) => ${c.js};`);
  out.push("// The module's registered functions and classes.", "export interface Core {", ...core, "}", "");

  // The entry boxes by their tags: enumerators of EntryBox, each a number or
  // a static_cast of a Scalar enumerator or of kScalarCount.
  const progress = readFileSync(join(srcDir, "fields", "progress.h"), "utf8");
  const scalarEnum = /enum class Scalar\s*\{([^}]*)\}/.exec(progress);
  const count = /kScalarCount\s*=\s*(\d+)\s*;/.exec(progress);
  if (!scalarEnum || !count) fail("fields/progress.h", "enum class Scalar or kScalarCount not found");
  const scalars = new Map(splitTop(scalarEnum[1]).map((n, i) => [n, i]));
  const rules = readFileSync(join(srcDir, "fields", "entry_rules.h"), "utf8");
  const boxEnum = /enum EntryBox\s*:\s*int\s*\{([^}]*)\}/.exec(rules);
  if (!boxEnum) fail("fields/entry_rules.h", "enum EntryBox not found");
  const boxes = splitTop(boxEnum[1]).map((e) => {
    const m = /^k(\w+)Box\s*=\s*(.+)$/.exec(e);
    if (!m) fail("fields/entry_rules.h", `cannot read the enumerator "${e}"`);
    let value;
    let v;
    if (/^\d+$/.test(m[2])) value = Number(m[2]);
    else if ((v = /^static_cast<int>\(Scalar::(\w+)\)$/.exec(m[2])) && scalars.has(v[1])) value = scalars.get(v[1]);
    else if (/^static_cast<int>\(kScalarCount\)$/.test(m[2])) value = Number(count[1]);
    else fail("fields/entry_rules.h", `cannot evaluate "${e}"`);
    return `${m[1]} = ${value}`;
  });
  out.push("// The entry boxes by the tag the core's rule tells them apart by.",
           `export const enum Box { ${boxes.join(", ")} }`, "");
  return out.join("\n");
}

export { generate as coreTypes, GenError };

// Writes the file only when its text changes, so that parallel builds and
// tsc's incremental checks see no needless change.
export function writeCoreTypes(target = join(here, "page", "core_api.ts")) {
  const text = generate();
  if (existsSync(target) && readFileSync(target, "utf8") === text) return target;
  const temporary = `${target}.${process.pid}.tmp`;
  writeFileSync(temporary, text);
  renameSync(temporary, target);
  return target;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  try {
    console.log(`wrote ${writeCoreTypes()}`);
  } catch (e) {
    if (!(e instanceof GenError)) throw e;
    console.error(e.message);
    process.exit(1);
  }
}
