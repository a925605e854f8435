#pragma once
// What crosses between the core and the page, named so that the page's
// TypeScript view of the bindings (core_types.mjs) can be generated from the
// binding files themselves. Every registered function, method and value
// object field is declared with one of these, a value object, or a plain
// number, bool or std::string; a bare emscripten::val stops the page's build.

#include <emscripten/val.h>

namespace kestrow::web {

using emscripten::val;

// A JavaScript array of T.
template <class T>
using JsArray = val;
// A Uint8Array.
using JsBytes = val;
// The window's texts and the page's own, by their names without the "k".
using JsTexts = val;

}  // namespace kestrow::web
