// The types of core_types.mjs, for its test.
export class GenError extends Error {}
// The text of core_api.ts generated from the binding files the CMakeLists.txt
// of webDir lists and the tables of srcDir (texts, fields).
export function coreTypes(options?: { webDir?: string; srcDir?: string }): string;
export function writeCoreTypes(target?: string): string;
