#include "fields/entry_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "fields/name_text.h"

namespace kestrow {
namespace {

// Both front ends read every box and cell through TextToInt: the window's
// Qt strings and the browser's texts must give the same numbers.
TEST(EntryRules, TextToInt) {
  const struct {
    const char* text;
    std::int32_t value;
  } rows[] = {
      {"", 0},          {"0", 0},           {"007", 7},          {"  42 ", 42},     {"+5", 5},
      {"-12", -12},     {"12a", 0},         {"a12", 0},          {"1 2", 0},        {"2147483647", 2147483647},
      {"2147483648", 0}, {"-2147483648", -2147483647 - 1}, {"99999999999", 0}, {"１２", 0},
  };
  for (const auto& row : rows) EXPECT_EQ(TextToInt(row.text), row.value) << '"' << row.text << '"';
}

TEST(EntryRules, TypingLimitsFollowTheMaxima) {
  EXPECT_EQ(EntryBoxTypingLimit(kMoneyBox), 10);
  EXPECT_EQ(EntryBoxTypingLimit(kHoursBox), 2);
  EXPECT_EQ(EntryBoxTypingLimit(kMinutesBox), 2);
  EXPECT_EQ(EntryBoxTypingLimit(kActionsBox), 3);
  EXPECT_EQ(EntryBoxTypingLimit(kBulkCountBox), 2);  // 99 for the item list
}

TEST(EntryRules, NameCodeAndCell) {
  EXPECT_EQ(NameCodeValue("300"), 245);
  EXPECT_EQ(NameCodeValue(""), 0);
  EXPECT_EQ(NameCodeValue("77"), 77);
  EXPECT_EQ(ClampCellText("-12", 255), 0u);
  EXPECT_EQ(ClampCellText("5000", 1023), 1023u);
  EXPECT_EQ(ClampCellText("x", 31), 0u);
}

// Typed or pasted text as a numeric box takes it: an input method's
// full-width digits are digits, a copied cell's line end goes, and anything
// else (a sign, a blank, a letter, a line end inside) refuses it whole.
TEST(EntryRules, TypedDigits) {
  const struct {
    const char* typed;
    std::optional<std::string> taken;
  } rows[] = {
      {"", ""},           {"12", "12"},       {"１２", "12"},      {"０９8", "098"},   {"12\n", "12"},
      {"12\r\n", "12"},  {"1\n2", std::nullopt}, {"-1", std::nullopt}, {" 1", std::nullopt},
      {"１a", std::nullopt}, {"\xEF\xBC", std::nullopt}, {"\xEF\xBC\x9A", std::nullopt},  // U+FF1A, a colon
  };
  for (const auto& row : rows) EXPECT_EQ(TypedDigits(row.typed), row.taken) << '"' << row.typed << '"';
}

// The rename dialog's text side: the full-width mapping, six positions, and
// characters outside the table as empty positions.
TEST(NameText, IndicesFromText) {
  const struct {
    const char* text;
    HeroName indices;
  } rows[] = {
      {"あいう", {77, 79, 81, 0, 0, 0}},
      {"abc", {50, 51, 52, 0, 0, 0}},
      {"あ漢い", {77, 0, 79, 0, 0, 0}},
      {"漢字", {0, 0, 0, 0, 0, 0}},
      {"abcdefghijkl", {50, 51, 52, 53, 54, 55}},
      {"ばぱひびぴ", {123, 124, 125, 126, 127, 0}},
  };
  for (const auto& row : rows) EXPECT_EQ(HeroNameFromText(row.text), row.indices) << row.text;
}

TEST(NameText, ShiftJisLength) {
  EXPECT_EQ(ShiftJisLength("abc"), 3);
  EXPECT_EQ(ShiftJisLength("ｱｲ"), 2);  // half-width katakana
  EXPECT_EQ(ShiftJisLength("あい"), 4);
  EXPECT_EQ(ShiftJisLength("😀"), 2);
  EXPECT_EQ(kNameTextByteLimit, 12);
}

}  // namespace
}  // namespace kestrow
