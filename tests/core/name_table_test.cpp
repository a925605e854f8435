#include "fields/full_width.h"
#include "fields/name_table.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrow {
namespace {

// The system's own code page 932 converter, as an independent check of the
// table's UTF-8 forms; nullopt when the conversion fails.
class Cp932 {
 public:
  Cp932() : toUtf8_(iconv_open("UTF-8", "CP932")), fromUtf8_(iconv_open("CP932", "UTF-8")) {}
  ~Cp932() {
    if (available(toUtf8_)) iconv_close(toUtf8_);
    if (available(fromUtf8_)) iconv_close(fromUtf8_);
  }
  Cp932(const Cp932&) = delete;
  Cp932& operator=(const Cp932&) = delete;

  bool ok() const { return available(toUtf8_) && available(fromUtf8_); }
  std::optional<std::string> ToUtf8(const std::string& sjis) const { return Convert(toUtf8_, sjis); }
  std::optional<std::string> FromUtf8(const std::string& utf8) const { return Convert(fromUtf8_, utf8); }

 private:
  static bool available(iconv_t cd) { return cd != reinterpret_cast<iconv_t>(-1); }
  static std::optional<std::string> Convert(iconv_t cd, std::string in) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(in.size() * 4 + 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t srcLeft = in.size();
    std::size_t dstLeft = out.size();
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    out.resize(out.size() - dstLeft);
    return out;
  }
  iconv_t toUtf8_;
  iconv_t fromUtf8_;
};

std::string Bytes2(std::uint8_t lead, std::uint8_t trail) {
  return std::string{static_cast<char>(lead), static_cast<char>(trail)};
}

TEST(NameTable, EveryEntryRoundTrips) {
  std::set<std::string_view> seen;
  for (int index = 1; index <= kNameCharCount; ++index) {
    SCOPED_TRACE("index " + std::to_string(index));
    const NameChar& entry = kNameChars[static_cast<std::size_t>(index - 1)];
    const int code = IndexToCode(index);
    EXPECT_EQ(code, (entry.lead & 0x07) * 256 + entry.trail);
    EXPECT_EQ(CodeToIndex(code), index);
    EXPECT_EQ(CharToIndex(entry.lead, entry.trail), index);

    const std::string_view ch = IndexToChar(index);
    EXPECT_EQ(ch, std::string_view(entry.utf8));
    EXPECT_TRUE(IsValidUtf8(ch));
    EXPECT_EQ(SplitUtf8(ch).size(), 1u);
    EXPECT_EQ(CharToIndex(ch), index);
    EXPECT_TRUE(seen.insert(ch).second) << "duplicate character " << ch;
  }
}

TEST(NameTable, Utf8FormsMatchCodePage932) {
  const Cp932 cp932;
  if (!cp932.ok()) GTEST_SKIP() << "no CP932 converter on this system";
  for (int index = 1; index <= kNameCharCount; ++index) {
    const NameChar& entry = kNameChars[static_cast<std::size_t>(index - 1)];
    EXPECT_EQ(cp932.ToUtf8(Bytes2(entry.lead, entry.trail)), std::string(entry.utf8)) << "index " << index;
  }
}

// Places where a wrong run or a wrong neighbour would show.
TEST(NameTable, KnownEntries) {
  struct Row {
    int index;
    std::uint8_t lead, trail;
    const char* utf8;
  };
  const std::vector<Row> rows = {
      {1, 0x81, 0x40, "\u3000"}, {2, 0x81, 0x48, "？"},  {3, 0x81, 0x49, "！"},  {4, 0x81, 0x5B, "ー"},
      {5, 0x81, 0x60, "\uFF5E"}, {7, 0x81, 0x7C, "\uFF0D"}, {13, 0x81, 0xA3, "▲"}, {14, 0x82, 0x4F, "０"},
      {49, 0x82, 0x79, "Ｚ"},    {50, 0x82, 0x81, "ａ"},  {77, 0x82, 0xA0, "あ"},  {123, 0x82, 0xCE, "ば"},
      {124, 0x82, 0xCF, "ぱ"},   {127, 0x82, 0xD2, "ぴ"}, {152, 0x82, 0xEB, "ろ"}, {153, 0x82, 0xED, "わ"},
      {155, 0x82, 0xF1, "ん"},   {218, 0x83, 0x7E, "ミ"}, {219, 0x83, 0x80, "ム"}, {233, 0x83, 0x8F, "ワ"},
      {235, 0x83, 0x93, "ン"},   {236, 0x87, 0x54, "Ⅰ"},  {245, 0x87, 0x5D, "Ⅹ"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("index " + std::to_string(row.index));
    EXPECT_EQ(CharToIndex(row.lead, row.trail), row.index);
    EXPECT_EQ(IndexToChar(row.index), row.utf8);
  }
}

TEST(NameTable, CodesOutsideTheRuns) {
  const std::vector<std::pair<int, int>> codeToIndex = {
      {0, 0},      {1, 1},    {159, 1},   {319, 1},    {320, 1},  {327, 1},  {328, 2},
      {748, 1},    {749, 153}, {750, 1},  {910, 1},    {911, 233}, {1876, 236}, {1885, 245},
      {1886, 1},   {2047, 1}, {5000, 1},  {-5, 1},
  };
  for (const auto& [code, index] : codeToIndex) EXPECT_EQ(CodeToIndex(code), index) << "code " << code;

  const std::vector<std::pair<int, int>> indexToCode = {
      {0, 0}, {1, 320}, {2, 328}, {153, 749}, {245, 1885}, {246, 320}, {1000, 320}, {-1, 320},
  };
  for (const auto& [index, code] : indexToCode) EXPECT_EQ(IndexToCode(index), code) << "index " << index;

  for (const int index : {0, 246, -1, 1000}) EXPECT_EQ(IndexToChar(index), "") << "index " << index;
}

TEST(NameTable, CharToIndexOfPieces) {
  EXPECT_EQ(CharToIndex(0x82, 0xCE), 123);  // ば
  EXPECT_EQ(CharToIndex(0x82, 0xCF), 124);  // ぱ
  EXPECT_EQ(CharToIndex(0x8A, 0xBF), 0);    // 漢
  EXPECT_EQ(CharToIndex(0x82, 0xEC), 0);    // ゎ, between two runs
  EXPECT_EQ(CharToIndex(0x83, 0x7F), 0);    // no such trail byte
  EXPECT_EQ(CharToIndex(0x00, 0x00), 0);

  const std::vector<std::pair<std::string, int>> utf8 = {
      {"\uFF5E", 5}, {"\u301C", 5},  // FULLWIDTH TILDE, and WAVE DASH as input methods type it
      {"\uFF0D", 7}, {"\u2212", 7},  // FULLWIDTH HYPHEN-MINUS, and MINUS SIGN
      {"ば", 123},   {"漢", 0},      {"a", 0}, {"~", 0}, {"", 0}, {"あい", 0}, {"\xE3\x81", 0},
  };
  for (const auto& [text, index] : utf8) EXPECT_EQ(CharToIndex(text), index) << "text " << text;
}

TEST(NameTable, SplitAndValidateUtf8) {
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> pieces;
    bool valid;
  };
  const std::vector<Row> rows = {
      {"empty", "", {}, true},
      {"mixed widths", "aあ\xF0\x9F\x98\x80", {"a", "あ", "\xF0\x9F\x98\x80"}, true},
      {"lone continuation", "a\x80z", {"a", "\x80", "z"}, false},
      {"truncated", "\xE3\x81", {"\xE3", "\x81"}, false},
      {"overlong", "\xC0\xAF", {"\xC0", "\xAF"}, false},
      {"overlong three bytes", "\xE0\x80\xAF", {"\xE0", "\x80", "\xAF"}, false},
      {"surrogate", "\xED\xA0\x80", {"\xED", "\xA0", "\x80"}, false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {"\xF4", "\x90", "\x80", "\x80"}, false},
      {"Shift_JIS bytes", "\x82\xA0", {"\x82", "\xA0"}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<std::string_view> pieces = SplitUtf8(row.text);
    EXPECT_EQ(std::vector<std::string>(pieces.begin(), pieces.end()), row.pieces);
    EXPECT_EQ(IsValidUtf8(row.text), row.valid);
  }
}

TEST(ToFullWidth, Cases) {
  struct Row {
    const char* name;
    std::string in;
    std::string out;
  };
  const std::vector<Row> rows = {
      {"empty", "", ""},
      {"letters", "abc", "ａｂｃ"},
      {"digits and symbols", "A1!-", "Ａ１！－"},
      {"space", " ", "\u3000"},
      {"tilde", "~", "\uFF5E"},
      {"half-width kana", "ｱｲｳｯｰｦ", "アイウッーヲ"},
      {"half-width punctuation", "｡｢｣､･", "。「」、・"},
      {"voiced", "ｶﾞｷﾞｻﾞﾀﾞﾄﾞﾊﾞ", "ガギザダドバ"},
      {"semi-voiced", "ﾊﾟﾋﾟﾎﾟ", "パピポ"},
      {"vu", "ｳﾞ", "ヴ"},
      {"mark without a combined form", "ｶﾟﾜﾞｱﾞ", "カ゜ワ゛ア゛"},
      {"lone marks", "ﾞﾟ", "゛゜"},
      {"mark after a letter", "aﾞ", "ａ゛"},
      {"already full width", "あ漢ＡアＶ", "あ漢ＡアＶ"},
      {"control character kept", "a\tb", "ａ\tｂ"},
      {"invalid bytes", "a\xFF\xE3\x81z", "ａ\uFFFD\uFFFD\uFFFDｚ"},
  };
  for (const Row& row : rows) EXPECT_EQ(ToFullWidth(row.in), row.out) << row.name;
}

// The rename dialog counts two Shift_JIS bytes per character after the
// conversion; every half-width input must keep that promise.
TEST(ToFullWidth, EveryHalfWidthInputBecomesATwoByteCharacter) {
  const Cp932 cp932;
  if (!cp932.ok()) GTEST_SKIP() << "no CP932 converter on this system";
  std::vector<std::string> inputs;
  for (char c = 0x20; c <= 0x7E; ++c) inputs.emplace_back(1, c);
  for (char32_t k = 0xFF61; k <= 0xFF9F; ++k) {
    const std::string kana = {static_cast<char>(0xE0 | (k >> 12)), static_cast<char>(0x80 | ((k >> 6) & 0x3F)),
                              static_cast<char>(0x80 | (k & 0x3F))};
    inputs.push_back(kana);
    inputs.push_back(kana + "ﾞ");
    inputs.push_back(kana + "ﾟ");
  }
  for (const std::string& in : inputs) {
    const std::string out = ToFullWidth(in);
    const std::optional<std::string> sjis = cp932.FromUtf8(out);
    ASSERT_TRUE(sjis.has_value()) << in;
    EXPECT_EQ(sjis->size(), 2 * SplitUtf8(out).size()) << in << " -> " << out;
  }
}

}  // namespace
}  // namespace kestrow
