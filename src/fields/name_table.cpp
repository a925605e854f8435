#include "fields/name_table.h"

#include <algorithm>

namespace kestrow {

// Shift_JIS order, run by run. The gaps between the runs are characters a
// hero name cannot hold (among the kana the small ゎ, ゐ, ゑ and their
// katakana forms). UTF-8 forms follow code page 932, so 81 60 is U+FF5E and
// 81 7C is U+FF0D. The rows follow the code table, not clang-format.
// clang-format off
constexpr std::array<NameChar, kNameCharCount> kNameChars = {{
    // 1: 81 40, code 320
    {0x81, 0x40, "　"},
    // 2..3: 81 48.., code 328..
    {0x81, 0x48, "？"}, {0x81, 0x49, "！"},
    // 4: 81 5B, code 347
    {0x81, 0x5B, "ー"},
    // 5: 81 60, code 352
    {0x81, 0x60, "～"},
    // 6..7: 81 7B.., code 379..
    {0x81, 0x7B, "＋"}, {0x81, 0x7C, "－"},
    // 8: 81 7E, code 382
    {0x81, 0x7E, "×"},
    // 9: 81 80, code 384
    {0x81, 0x80, "÷"},
    // 10: 81 9A, code 410
    {0x81, 0x9A, "★"},
    // 11: 81 9C, code 412
    {0x81, 0x9C, "●"},
    // 12: 81 A1, code 417
    {0x81, 0xA1, "■"},
    // 13: 81 A3, code 419
    {0x81, 0xA3, "▲"},
    // 14..23: 82 4F.., code 591..
    {0x82, 0x4F, "０"}, {0x82, 0x50, "１"}, {0x82, 0x51, "２"}, {0x82, 0x52, "３"}, {0x82, 0x53, "４"},
    {0x82, 0x54, "５"}, {0x82, 0x55, "６"}, {0x82, 0x56, "７"}, {0x82, 0x57, "８"}, {0x82, 0x58, "９"},
    // 24..49: 82 60.., code 608..
    {0x82, 0x60, "Ａ"}, {0x82, 0x61, "Ｂ"}, {0x82, 0x62, "Ｃ"}, {0x82, 0x63, "Ｄ"}, {0x82, 0x64, "Ｅ"},
    {0x82, 0x65, "Ｆ"}, {0x82, 0x66, "Ｇ"}, {0x82, 0x67, "Ｈ"}, {0x82, 0x68, "Ｉ"}, {0x82, 0x69, "Ｊ"},
    {0x82, 0x6A, "Ｋ"}, {0x82, 0x6B, "Ｌ"}, {0x82, 0x6C, "Ｍ"}, {0x82, 0x6D, "Ｎ"}, {0x82, 0x6E, "Ｏ"},
    {0x82, 0x6F, "Ｐ"}, {0x82, 0x70, "Ｑ"}, {0x82, 0x71, "Ｒ"}, {0x82, 0x72, "Ｓ"}, {0x82, 0x73, "Ｔ"},
    {0x82, 0x74, "Ｕ"}, {0x82, 0x75, "Ｖ"}, {0x82, 0x76, "Ｗ"}, {0x82, 0x77, "Ｘ"}, {0x82, 0x78, "Ｙ"},
    {0x82, 0x79, "Ｚ"},
    // 50..75: 82 81.., code 641..
    {0x82, 0x81, "ａ"}, {0x82, 0x82, "ｂ"}, {0x82, 0x83, "ｃ"}, {0x82, 0x84, "ｄ"}, {0x82, 0x85, "ｅ"},
    {0x82, 0x86, "ｆ"}, {0x82, 0x87, "ｇ"}, {0x82, 0x88, "ｈ"}, {0x82, 0x89, "ｉ"}, {0x82, 0x8A, "ｊ"},
    {0x82, 0x8B, "ｋ"}, {0x82, 0x8C, "ｌ"}, {0x82, 0x8D, "ｍ"}, {0x82, 0x8E, "ｎ"}, {0x82, 0x8F, "ｏ"},
    {0x82, 0x90, "ｐ"}, {0x82, 0x91, "ｑ"}, {0x82, 0x92, "ｒ"}, {0x82, 0x93, "ｓ"}, {0x82, 0x94, "ｔ"},
    {0x82, 0x95, "ｕ"}, {0x82, 0x96, "ｖ"}, {0x82, 0x97, "ｗ"}, {0x82, 0x98, "ｘ"}, {0x82, 0x99, "ｙ"},
    {0x82, 0x9A, "ｚ"},
    // 76..152: 82 9F.., code 671..
    {0x82, 0x9F, "ぁ"}, {0x82, 0xA0, "あ"}, {0x82, 0xA1, "ぃ"}, {0x82, 0xA2, "い"}, {0x82, 0xA3, "ぅ"},
    {0x82, 0xA4, "う"}, {0x82, 0xA5, "ぇ"}, {0x82, 0xA6, "え"}, {0x82, 0xA7, "ぉ"}, {0x82, 0xA8, "お"},
    {0x82, 0xA9, "か"}, {0x82, 0xAA, "が"}, {0x82, 0xAB, "き"}, {0x82, 0xAC, "ぎ"}, {0x82, 0xAD, "く"},
    {0x82, 0xAE, "ぐ"}, {0x82, 0xAF, "け"}, {0x82, 0xB0, "げ"}, {0x82, 0xB1, "こ"}, {0x82, 0xB2, "ご"},
    {0x82, 0xB3, "さ"}, {0x82, 0xB4, "ざ"}, {0x82, 0xB5, "し"}, {0x82, 0xB6, "じ"}, {0x82, 0xB7, "す"},
    {0x82, 0xB8, "ず"}, {0x82, 0xB9, "せ"}, {0x82, 0xBA, "ぜ"}, {0x82, 0xBB, "そ"}, {0x82, 0xBC, "ぞ"},
    {0x82, 0xBD, "た"}, {0x82, 0xBE, "だ"}, {0x82, 0xBF, "ち"}, {0x82, 0xC0, "ぢ"}, {0x82, 0xC1, "っ"},
    {0x82, 0xC2, "つ"}, {0x82, 0xC3, "づ"}, {0x82, 0xC4, "て"}, {0x82, 0xC5, "で"}, {0x82, 0xC6, "と"},
    {0x82, 0xC7, "ど"}, {0x82, 0xC8, "な"}, {0x82, 0xC9, "に"}, {0x82, 0xCA, "ぬ"}, {0x82, 0xCB, "ね"},
    {0x82, 0xCC, "の"}, {0x82, 0xCD, "は"}, {0x82, 0xCE, "ば"}, {0x82, 0xCF, "ぱ"}, {0x82, 0xD0, "ひ"},
    {0x82, 0xD1, "び"}, {0x82, 0xD2, "ぴ"}, {0x82, 0xD3, "ふ"}, {0x82, 0xD4, "ぶ"}, {0x82, 0xD5, "ぷ"},
    {0x82, 0xD6, "へ"}, {0x82, 0xD7, "べ"}, {0x82, 0xD8, "ぺ"}, {0x82, 0xD9, "ほ"}, {0x82, 0xDA, "ぼ"},
    {0x82, 0xDB, "ぽ"}, {0x82, 0xDC, "ま"}, {0x82, 0xDD, "み"}, {0x82, 0xDE, "む"}, {0x82, 0xDF, "め"},
    {0x82, 0xE0, "も"}, {0x82, 0xE1, "ゃ"}, {0x82, 0xE2, "や"}, {0x82, 0xE3, "ゅ"}, {0x82, 0xE4, "ゆ"},
    {0x82, 0xE5, "ょ"}, {0x82, 0xE6, "よ"}, {0x82, 0xE7, "ら"}, {0x82, 0xE8, "り"}, {0x82, 0xE9, "る"},
    {0x82, 0xEA, "れ"}, {0x82, 0xEB, "ろ"},
    // 153: 82 ED, code 749
    {0x82, 0xED, "わ"},
    // 154..155: 82 F0.., code 752..
    {0x82, 0xF0, "を"}, {0x82, 0xF1, "ん"},
    // 156..218: 83 40.., code 832..
    {0x83, 0x40, "ァ"}, {0x83, 0x41, "ア"}, {0x83, 0x42, "ィ"}, {0x83, 0x43, "イ"}, {0x83, 0x44, "ゥ"},
    {0x83, 0x45, "ウ"}, {0x83, 0x46, "ェ"}, {0x83, 0x47, "エ"}, {0x83, 0x48, "ォ"}, {0x83, 0x49, "オ"},
    {0x83, 0x4A, "カ"}, {0x83, 0x4B, "ガ"}, {0x83, 0x4C, "キ"}, {0x83, 0x4D, "ギ"}, {0x83, 0x4E, "ク"},
    {0x83, 0x4F, "グ"}, {0x83, 0x50, "ケ"}, {0x83, 0x51, "ゲ"}, {0x83, 0x52, "コ"}, {0x83, 0x53, "ゴ"},
    {0x83, 0x54, "サ"}, {0x83, 0x55, "ザ"}, {0x83, 0x56, "シ"}, {0x83, 0x57, "ジ"}, {0x83, 0x58, "ス"},
    {0x83, 0x59, "ズ"}, {0x83, 0x5A, "セ"}, {0x83, 0x5B, "ゼ"}, {0x83, 0x5C, "ソ"}, {0x83, 0x5D, "ゾ"},
    {0x83, 0x5E, "タ"}, {0x83, 0x5F, "ダ"}, {0x83, 0x60, "チ"}, {0x83, 0x61, "ヂ"}, {0x83, 0x62, "ッ"},
    {0x83, 0x63, "ツ"}, {0x83, 0x64, "ヅ"}, {0x83, 0x65, "テ"}, {0x83, 0x66, "デ"}, {0x83, 0x67, "ト"},
    {0x83, 0x68, "ド"}, {0x83, 0x69, "ナ"}, {0x83, 0x6A, "ニ"}, {0x83, 0x6B, "ヌ"}, {0x83, 0x6C, "ネ"},
    {0x83, 0x6D, "ノ"}, {0x83, 0x6E, "ハ"}, {0x83, 0x6F, "バ"}, {0x83, 0x70, "パ"}, {0x83, 0x71, "ヒ"},
    {0x83, 0x72, "ビ"}, {0x83, 0x73, "ピ"}, {0x83, 0x74, "フ"}, {0x83, 0x75, "ブ"}, {0x83, 0x76, "プ"},
    {0x83, 0x77, "ヘ"}, {0x83, 0x78, "ベ"}, {0x83, 0x79, "ペ"}, {0x83, 0x7A, "ホ"}, {0x83, 0x7B, "ボ"},
    {0x83, 0x7C, "ポ"}, {0x83, 0x7D, "マ"}, {0x83, 0x7E, "ミ"},
    // 219..232: 83 80.., code 896..
    {0x83, 0x80, "ム"}, {0x83, 0x81, "メ"}, {0x83, 0x82, "モ"}, {0x83, 0x83, "ャ"}, {0x83, 0x84, "ヤ"},
    {0x83, 0x85, "ュ"}, {0x83, 0x86, "ユ"}, {0x83, 0x87, "ョ"}, {0x83, 0x88, "ヨ"}, {0x83, 0x89, "ラ"},
    {0x83, 0x8A, "リ"}, {0x83, 0x8B, "ル"}, {0x83, 0x8C, "レ"}, {0x83, 0x8D, "ロ"},
    // 233: 83 8F, code 911
    {0x83, 0x8F, "ワ"},
    // 234..235: 83 92.., code 914..
    {0x83, 0x92, "ヲ"}, {0x83, 0x93, "ン"},
    // 236..245: 87 54.., code 1876..
    {0x87, 0x54, "Ⅰ"}, {0x87, 0x55, "Ⅱ"}, {0x87, 0x56, "Ⅲ"}, {0x87, 0x57, "Ⅳ"}, {0x87, 0x58, "Ⅴ"},
    {0x87, 0x59, "Ⅵ"}, {0x87, 0x5A, "Ⅶ"}, {0x87, 0x5B, "Ⅷ"}, {0x87, 0x5C, "Ⅸ"}, {0x87, 0x5D, "Ⅹ"},
}};
// clang-format on

namespace {

// A stretch of the table where name index and character code rise together.
struct CodeRun {
  int firstIndex;
  int firstCode;
  int count;
};

// Index 1 and code 320 (the full-width space) have no run: the default of
// both directions yields them.
constexpr CodeRun kCodeRuns[] = {
    {2, 328, 2},    {4, 347, 1},    {5, 352, 1},     {6, 379, 2},    {8, 382, 1},
    {9, 384, 1},    {10, 410, 1},   {11, 412, 1},    {12, 417, 1},   {13, 419, 1},
    {14, 591, 10},  {24, 608, 26},  {50, 641, 26},   {76, 671, 77},  {153, 749, 1},
    {154, 752, 2},  {156, 832, 63}, {219, 896, 14},  {233, 911, 1},  {234, 914, 2},
    {236, 1876, 10},
};

constexpr int kDefaultIndex = 1;
constexpr int kDefaultCode = 320;

constexpr int CodeOfBytes(std::uint8_t lead, std::uint8_t trail) { return (lead & 0x07) * 256 + trail; }

// The runs and the character table are two spellings of one mapping; keep
// them from drifting apart.
constexpr bool RunsMatchTable() {
  if (CodeOfBytes(kNameChars[0].lead, kNameChars[0].trail) != kDefaultCode) return false;
  int next = 2;
  for (const CodeRun& run : kCodeRuns) {
    if (run.firstIndex != next) return false;
    for (int k = 0; k < run.count; ++k) {
      const NameChar& c = kNameChars[static_cast<std::size_t>(run.firstIndex + k - 1)];
      if (CodeOfBytes(c.lead, c.trail) != run.firstCode + k) return false;
    }
    next += run.count;
  }
  return next == kNameCharCount + 1;
}
static_assert(RunsMatchTable());

// Length of the well-formed UTF-8 sequence at the start of `s`, 0 if there is none.
std::size_t SequenceLength(std::string_view s) {
  if (s.empty()) return 0;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const auto cont = [&](std::size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
  const unsigned char b0 = b(0);
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (b0 == 0xE0 && b(1) < 0xA0) return 0;  // overlong
    if (b0 == 0xED && b(1) > 0x9F) return 0;  // surrogate
    return 3;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if (b0 == 0xF0 && b(1) < 0x90) return 0;  // overlong
    if (b0 == 0xF4 && b(1) > 0x8F) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

}  // namespace

int CodeToIndex(int code) {
  if (code == 0) return 0;
  for (const CodeRun& run : kCodeRuns) {
    if (code >= run.firstCode && code < run.firstCode + run.count) return run.firstIndex + (code - run.firstCode);
  }
  return kDefaultIndex;
}

int IndexToCode(int index) {
  if (index == 0) return 0;
  for (const CodeRun& run : kCodeRuns) {
    if (index >= run.firstIndex && index < run.firstIndex + run.count) return run.firstCode + (index - run.firstIndex);
  }
  return kDefaultCode;
}

std::string_view IndexToChar(int index) {
  if (index < 1 || index > kNameCharCount) return {};
  return kNameChars[static_cast<std::size_t>(index - 1)].utf8;
}

int CharToIndex(std::uint8_t lead, std::uint8_t trail) {
  for (std::size_t i = 0; i < kNameChars.size(); ++i) {
    if (kNameChars[i].lead == lead && kNameChars[i].trail == trail) return static_cast<int>(i) + 1;
  }
  return 0;
}

int CharToIndex(std::string_view utf8Char) {
  // Input methods and other code pages give these for the table's ～ and －.
  if (utf8Char == "\u301C") utf8Char = "\uFF5E";
  if (utf8Char == "\u2212") utf8Char = "\uFF0D";
  for (std::size_t i = 0; i < kNameChars.size(); ++i) {
    if (utf8Char == kNameChars[i].utf8) return static_cast<int>(i) + 1;
  }
  return 0;
}

std::vector<std::string_view> SplitUtf8(std::string_view utf8) {
  std::vector<std::string_view> pieces;
  while (!utf8.empty()) {
    const std::size_t n = std::max<std::size_t>(SequenceLength(utf8), 1);
    pieces.push_back(utf8.substr(0, n));
    utf8.remove_prefix(n);
  }
  return pieces;
}

bool IsValidUtf8(std::string_view utf8) {
  while (!utf8.empty()) {
    const std::size_t n = SequenceLength(utf8);
    if (n == 0) return false;
    utf8.remove_prefix(n);
  }
  return true;
}

char32_t CodePointOf(std::string_view utf8Char) {
  if (utf8Char.empty() || SequenceLength(utf8Char) != utf8Char.size()) return 0xFFFD;
  const auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(utf8Char[i])); };
  switch (utf8Char.size()) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

}  // namespace kestrow
