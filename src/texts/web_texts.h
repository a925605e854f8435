#pragma once
// The browser edition's own words, beside the window's (window_texts.h), in
// the same style and the same X(name, text) form.

#include <string_view>

// clang-format off
#define KESTROW_WEB_TEXTS(X) \
  X(kWebYes, "はい") \
  X(kWebNo, "いいえ") \
  /* the browser names the file: one already there under that name gives another name */ \
  X(kWebDownloaded, \
    "保存したデータをダウンロードしました。\n" \
    "エミュレーターのセーブファイル %1 を、いちばん新しくダウンロードしたファイルで置き換えてください" \
    "（同じ名前のファイルがすでにあると、ブラウザーが別の名前を付けます）。") \
  /* a drop that carries no file (WebKitGTK hands over only the file's address) */ \
  X(kWebDropNoFile, \
    "ドロップされたファイルをこのブラウザーからは読み込めませんでした。\n" \
    "ファイル → ファイルを開く から開いてください。") \
  /* a one-line notice when a newer build of the page has been fetched */ \
  X(kWebUpdateReady, "新しい版を使えます。") \
  X(kWebUpdateReload, "読み込み直す") \
  X(kWebFramed, "このページは、ほかのサイトの中では動きません。") \
  X(kWebVersionsHere, \
    "保管した変更前のデータは、このブラウザーの中にだけあります。" \
    "ほかのブラウザーや端末からは見えず、ブラウザーのサイトデータを消すと失われます。") \
  X(kWebNotPersistent, \
    "このブラウザーは保管したデータを残し続けることを許可していないため、" \
    "空き容量が少なくなると、保管した変更前のデータが消されることがあります。") \
  /* the browser's database that holds the kept versions did not answer in time */ \
  X(kWebStoreNoAnswer, "ブラウザーのデータベースが応答しませんでした。") \
  X(kWebFailed, "処理の途中で問題が起きたため、中止しました。")
// clang-format on

namespace kestrow::texts {

#define KESTROW_DEFINE_TEXT(name, text) inline constexpr std::string_view name = text;
KESTROW_WEB_TEXTS(KESTROW_DEFINE_TEXT)
#undef KESTROW_DEFINE_TEXT

}  // namespace kestrow::texts
