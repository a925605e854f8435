#include "fields/full_width.h"

#include <array>

#include "fields/name_table.h"

namespace kestrow {

namespace {

constexpr char32_t kHalfVoicedMark = 0xFF9E;      // ﾞ
constexpr char32_t kHalfSemiVoicedMark = 0xFF9F;  // ﾟ

// U+FF61..U+FF9F, in order.
constexpr std::array<char16_t, 0xFF9F - 0xFF61 + 1> kHalfWidthKana = {
    u'。', u'「', u'」', u'、', u'・', u'ヲ',                                // FF61..FF66
    u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ', u'ュ', u'ョ', u'ッ', u'ー',  // FF67..FF70
    u'ア', u'イ', u'ウ', u'エ', u'オ', u'カ', u'キ', u'ク', u'ケ', u'コ',  // FF71..FF7A
    u'サ', u'シ', u'ス', u'セ', u'ソ', u'タ', u'チ', u'ツ', u'テ', u'ト',  // FF7B..FF84
    u'ナ', u'ニ', u'ヌ', u'ネ', u'ノ', u'ハ', u'ヒ', u'フ', u'ヘ', u'ホ',  // FF85..FF8E
    u'マ', u'ミ', u'ム', u'メ', u'モ', u'ヤ', u'ユ', u'ヨ', u'ラ', u'リ',  // FF8F..FF98
    u'ル', u'レ', u'ロ', u'ワ', u'ン', u'゛', u'゜',                        // FF99..FF9F
};

void Append(std::string& out, char32_t c) {
  const auto put = [&](char32_t v) { out.push_back(static_cast<char>(v)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

bool InRange(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

struct SoundForms {
  char16_t kana;
  char16_t voiced;
  char16_t semiVoiced;  // 0: none
};

// Only combinations that code page 932 can hold: ワ and ヲ with ﾞ stay two
// characters, as they do under the Windows mapping.
constexpr SoundForms kSoundForms[] = {
    {u'ウ', u'ヴ', 0},   {u'カ', u'ガ', 0},   {u'キ', u'ギ', 0},   {u'ク', u'グ', 0},   {u'ケ', u'ゲ', 0},
    {u'コ', u'ゴ', 0},   {u'サ', u'ザ', 0},   {u'シ', u'ジ', 0},   {u'ス', u'ズ', 0},   {u'セ', u'ゼ', 0},
    {u'ソ', u'ゾ', 0},   {u'タ', u'ダ', 0},   {u'チ', u'ヂ', 0},   {u'ツ', u'ヅ', 0},   {u'テ', u'デ', 0},
    {u'ト', u'ド', 0},   {u'ハ', u'バ', u'パ'}, {u'ヒ', u'ビ', u'ピ'}, {u'フ', u'ブ', u'プ'}, {u'ヘ', u'ベ', u'ペ'},
    {u'ホ', u'ボ', u'ポ'},
};

// The combined form of a full-width katakana and a following half-width
// sound mark, or 0 when there is none.
char32_t Combine(char32_t kana, char32_t mark) {
  for (const SoundForms& forms : kSoundForms) {
    if (forms.kana != kana) continue;
    if (mark == kHalfVoicedMark) return forms.voiced;
    if (mark == kHalfSemiVoicedMark) return forms.semiVoiced;
    return 0;
  }
  return 0;
}

}  // namespace

std::string ToFullWidth(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() * 2);
  const std::vector<std::string_view> pieces = SplitUtf8(utf8);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const char32_t c = CodePointOf(pieces[i]);
    if (c == U' ') {
      Append(out, U'\u3000');
    } else if (InRange(c, U'!', U'~')) {
      Append(out, static_cast<char32_t>(c - U'!' + U'！'));
    } else if (InRange(c, 0xFF61, 0xFF9F)) {
      const char32_t kana = kHalfWidthKana[c - 0xFF61];
      if (i + 1 < pieces.size()) {
        const char32_t combined = Combine(kana, CodePointOf(pieces[i + 1]));
        if (combined != 0) {
          Append(out, combined);
          ++i;
          continue;
        }
      }
      Append(out, kana);
    } else {
      Append(out, c);
    }
  }
  return out;
}

}  // namespace kestrow
