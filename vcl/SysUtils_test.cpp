// Numbers to text and back: what StrToInt takes, what it refuses and how it says so.

#include "SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestText.h"

namespace {

using testing_vcl::Escaped;

using namespace std::string_literals;

constexpr auto kEmpty = EConvertError::ckEmpty;
constexpr auto kNotInteger = EConvertError::ckNotInteger;
constexpr auto kOutOfRange = EConvertError::ckOutOfRange;

struct Case {
  std::string text;
  std::optional<int> value;  // none: refused
  std::string quoted;        // for a refusal: the text as the message shows it between « »
  EConvertError::TKind kind = kNotInteger;  // for a refusal: what is wrong with the text
};

const std::string k40 = "abcdefghijklmnopqrstuvwxyzabcdefghijklmn";  // 40 characters

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // Accepted.
      {"0", 0, ""},
      {"-0", 0, ""},
      {"+0", 0, ""},
      {"+7", 7, ""},
      {"-7", -7, ""},
      {"  42\t", 42, ""},
      {"\t \t-12 \t ", -12, ""},
      {"007", 7, ""},
      {"2147483647", INT_MAX, ""},
      {"+2147483647", INT_MAX, ""},
      {"-2147483648", INT_MIN, ""},
      {"0000000000000000000000000000000000000000000042", 42, ""},
      {"-000000000000000000000000000002147483648", INT_MIN, ""},
      {"4000", 4000, ""},
      // Refused: nothing there.
      {"", std::nullopt, "", kEmpty},
      {"   ", std::nullopt, "   ", kEmpty},
      {"\t", std::nullopt, "\\t", kEmpty},
      {" \t ", std::nullopt, " \\t ", kEmpty},
      // Refused: a sign without digits.
      {"+", std::nullopt, "+"},
      {"-", std::nullopt, "-"},
      {" + ", std::nullopt, " + "},
      // Refused: not decimal digits.
      {"abc", std::nullopt, "abc"},
      {"12abc", std::nullopt, "12abc"},
      {"1.5", std::nullopt, "1.5"},
      {"1,5", std::nullopt, "1,5"},
      {"0x10", std::nullopt, "0x10"},
      {"1e3", std::nullopt, "1e3"},
      {"１２", std::nullopt, "１２"},  // fullwidth digits
      {"١٢", std::nullopt, "١٢"},      // Arabic-Indic digits
      {"−5", std::nullopt, "−5"},      // the Unicode minus sign
      {"8\xCC\x81" "0", std::nullopt, "8\xCC\x81" "0"},  // a combining acute on a digit: no digit has one
      // Refused: out of range.
      {"2147483648", std::nullopt, "2147483648", kOutOfRange},
      {"-2147483649", std::nullopt, "-2147483649", kOutOfRange},
      {"+2147483648", std::nullopt, "+2147483648", kOutOfRange},
      {" 99999999999999999999\t", std::nullopt, " 99999999999999999999\\t", kOutOfRange},
      {"-000000000000000000000002147483649", std::nullopt, "-000000000000000000000002147483649", kOutOfRange},
      {std::string(50, '9'), std::nullopt, std::string(40, '9') + "…", kOutOfRange},
      // Refused: out of range and not a whole number either.
      {"99999999999999999999x", std::nullopt, "99999999999999999999x"},
      // Refused: blanks inside, signs doubled.
      {"1 2", std::nullopt, "1 2"},
      {"- 5", std::nullopt, "- 5"},
      {"+-5", std::nullopt, "+-5"},
      {"-+5", std::nullopt, "-+5"},
      {"--5", std::nullopt, "--5"},
      {"++5", std::nullopt, "++5"},
      {"5-", std::nullopt, "5-"},
      // Refused: other whitespace is not a blank; control characters are escaped in the message.
      {"\n5", std::nullopt, "\\n5"},
      {"5\r\n", std::nullopt, "5\\r\\n"},
      {"\v5", std::nullopt, "\\x0B5"},
      {"\xC2\xA0" "5", std::nullopt, "\xC2\xA0" "5"},  // no-break space
      {"1\t2", std::nullopt, "1\\t2"},
      {"1\0" "2"s, std::nullopt, "1\\02"},
      {"\0"s, std::nullopt, "\\0"},
      {"5\x01\x7F", std::nullopt, "5\\x01\\x7F"},
      // Refused: broken UTF-8, each bad byte escaped, good characters kept.
      {"5\xFF", std::nullopt, "5\\xFF"},
      {"\xD0", std::nullopt, "\\xD0"},            // cut short
      {"\xD0" "5", std::nullopt, "\\xD05"},       // lead byte without continuation
      {"\xC0\xB5", std::nullopt, "\\xC0\\xB5"},   // overlong '5'
      {"\xED\xA0\x80", std::nullopt, "\\xED\\xA0\\x80"},  // a surrogate
      {"\xF4\x90\x80\x80", std::nullopt, "\\xF4\\x90\\x80\\x80"},  // above U+10FFFF
      {"ж\x80ж", std::nullopt, "ж\\x80ж"},
      // Refused: long texts are cut after 40 characters, not bytes.
      {k40, std::nullopt, k40},
      {k40 + "x", std::nullopt, k40 + "…"},
      {k40 + std::string(10000, '7'), std::nullopt, k40 + "…"},
      {std::string(39, '1') + "ж", std::nullopt, std::string(39, '1') + "ж"},
      {[] {
         std::string s;
         for (int i = 0; i < 45; ++i) s += "ж";
         return s;
       }(),
       std::nullopt,
       [] {
         std::string s;
         for (int i = 0; i < 40; ++i) s += "ж";
         return s + "…";
       }()},
      {std::string(39, 'a') + "\n\n", std::nullopt, std::string(39, 'a') + "\\n…"},
  };
  return cases;
}

TEST(StrToInt, AcceptsSignedDecimalInRangeAndRefusesTheRestSayingWhatIsWrong) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE("text \"" + Escaped(c.text) + "\"");
    if (c.value) {
      try {
        EXPECT_EQ(StrToInt(c.text), *c.value);
      } catch (const Exception& e) {
        ADD_FAILURE() << "refused: " << e.Message;
      }
      continue;
    }
    try {
      const int got = StrToInt(c.text);
      ADD_FAILURE() << "accepted as " << got;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Kind, c.kind);
      EXPECT_EQ(Escaped(e.Text), Escaped(c.text));
      // What is wrong, with the text quoted where there is one to see.
      const std::string said = c.kind == kEmpty         ? "Число не введено. "
                               : c.kind == kOutOfRange ? "«" + c.quoted + "» — число вне допустимого диапазона. "
                                                       : "«" + c.quoted + "» — не целое число. ";
      EXPECT_EQ(e.Message.compare(0, said.size(), said), 0)
          << "message \"" << Escaped(e.Message) << "\" should start with \"" << Escaped(said) << '"';
      // Says what would have been taken.
      EXPECT_NE(e.Message.find("от -2147483648 до 2147483647"), std::string::npos) << e.Message;
      EXPECT_STREQ(e.what(), e.Message.c_str());
    }
  }
}

// The messages in full, and as they name the field the text was typed into.
TEST(StrToInt, RefusalNamesTheFieldWhenAskedTo) {
  const std::string taken = ": цифры 0–9, перед ними можно поставить знак\u00A0+ или\u00A0-.";
  const struct {
    const char* text;
    std::string alone, in_field;  // the message, and InField("объем")
  } cases[] = {
      {"", "Число не введено. Введите целое число от -2147483648 до 2147483647" + taken,
       "Поле «объем» пусто. Введите целое число от -2147483648 до 2147483647" + taken},
      {" \t", "Число не введено. Введите целое число от -2147483648 до 2147483647" + taken,
       "Поле «объем» пусто. Введите целое число от -2147483648 до 2147483647" + taken},
      {"12abc", "«12abc» — не целое число. Введите целое число от -2147483648 до 2147483647" + taken,
       "«12abc» в поле «объем» — не целое число. Введите целое число от -2147483648 до 2147483647" + taken},
      {"2147483648",
       "«2147483648» — число вне допустимого диапазона. Введите целое число от -2147483648 до 2147483647.",
       "«2147483648» в поле «объем» — число вне допустимого диапазона. Введите целое число от -2147483648 до "
       "2147483647."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Escaped(c.text));
    try {
      (void)StrToInt(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message, c.alone);
      EXPECT_EQ(e.InField("объем"), c.in_field);
      EXPECT_EQ(e.InField(""), c.alone);
    }
  }
}

// What StrToInt must do, written plainly from what it promises rather than from how it does it:
// blanks off both ends, then at most one sign, then one or more digits and nothing else, in range.
std::optional<int> Expected(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  std::size_t at = begin;
  bool negative = false;
  if (at < end && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  if (at == end) return std::nullopt;
  long long value = 0;
  for (; at < end; ++at) {
    if (text[at] < '0' || text[at] > '9') return std::nullopt;
    value = std::min(value * 10 + (text[at] - '0'), 1LL << 40);  // past the range either way
  }
  if (negative) value = -value;
  if (value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

// Every text of up to five characters from signs, digits, blanks and a letter: each sign and
// blank in every place, doubled, and mixed with the others ("+-5", "- 5", "5+", " +0\t", ...).
TEST(StrToInt, AgreesWithItsRuleOnEveryShortTextOfSignsDigitsAndBlanks) {
  const std::string alphabet = "+-05 \ta";
  std::vector<std::string> texts = {""};
  for (std::size_t length = 1, from = 0; length <= 5; ++length) {
    const std::size_t to = texts.size();
    for (std::size_t i = from; i < to; ++i)
      for (char c : alphabet) texts.push_back(texts[i] + c);
    from = to;
  }
  int wrong = 0;
  for (const std::string& text : texts) {
    const std::optional<int> expected = Expected(text);
    std::optional<int> got;
    try {
      got = StrToInt(text);
    } catch (const Exception&) {
    }
    if (got != expected && ++wrong <= 10)
      ADD_FAILURE() << "\"" << Escaped(text) << "\": " << (got ? "read as " + std::to_string(*got) : "refused")
                    << ", expected " << (expected ? std::to_string(*expected) : "a refusal");
  }
  EXPECT_EQ(wrong, 0) << "of " << texts.size() << " texts";
}

struct NormalCase {
  const char* name;
  std::string text;
  std::string normal;
  friend void PrintTo(const NormalCase& c, std::ostream* os) { *os << c.name; }
};

class NormalizeNFCTest : public ::testing::TestWithParam<NormalCase> {};

TEST_P(NormalizeNFCTest, ComposesWhatUnicodeComposesAndLeavesTheRest) {
  const NormalCase& c = GetParam();
  EXPECT_EQ(Escaped(NormalizeNFC(c.text)), Escaped(c.normal));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NormalizeNFCTest,
    ::testing::Values(
        // A base letter and its mark become the one letter.
        NormalCase{"short_i", "и" BREVE, "й"}, NormalCase{"capital_short_i", "И" BREVE, "Й"},
        NormalCase{"yo", "е" DIAERESIS, "ё"}, NormalCase{"capital_yo", "Е" DIAERESIS, "Ё"},
        NormalCase{"yi", "\xD1\x96" DIAERESIS, "ї"}, NormalCase{"short_u", "у" BREVE, "ў"},
        NormalCase{"gje", "г" ACUTE, "ѓ"}, NormalCase{"latin_e_acute", "e" ACUTE, "é"},
        NormalCase{"inside_a_word", "Ча" "и" BREVE "ковски", "Чайковски"},
        NormalCase{"mixed_with_composed", "й" "и" BREVE "Ё" "Е" DIAERESIS, "ййЁЁ"},
        // Two marks: canonical order first, then composed as far as Unicode goes.
        NormalCase{"two_marks_in_any_order", "e" CIRCUMFLEX DOT_BELOW, "ệ"},
        NormalCase{"a_mark_too_many", "и" BREVE BREVE, "й" BREVE},
        // Marks that make no letter stay; so do letters already composed and plain ASCII.
        NormalCase{"acute_on_cyrillic_i", "и" ACUTE, "и" ACUTE}, NormalCase{"lone_mark", BREVE, BREVE},
        NormalCase{"composed", "Квантумов", "Квантумов"}, NormalCase{"ascii", "seagate 7200.12", "seagate 7200.12"},
        NormalCase{"empty", "", ""},
        // Characters Unicode counts as another one.
        NormalCase{"kelvin_sign", "\xE2\x84\xAA", "K"}, NormalCase{"ohm_sign", "\xE2\x84\xA6", "Ω"},
        // Whatever else the text holds is kept: a byte order mark at the start, NUL, control
        // characters.
        NormalCase{"byte_order_mark_first", "\xEF\xBB\xBF" "и" BREVE, "\xEF\xBB\xBF" "й"},
        NormalCase{"nul_and_tab", std::string("и" BREVE "\0\t", 6), std::string("й\0\t", 4)},
        // Not UTF-8: unchanged, for the caller to refuse.
        NormalCase{"cut_short_at_the_end", "и" BREVE "\xD0", "и" BREVE "\xD0"},
        NormalCase{"stray_continuation", "и" BREVE "\x80", "и" BREVE "\x80"},
        NormalCase{"surrogate", "и" BREVE "\xED\xA0\x80", "и" BREVE "\xED\xA0\x80"},
        NormalCase{"overlong", "\xC0\xB5" "и" BREVE, "\xC0\xB5" "и" BREVE}),
    [](const ::testing::TestParamInfo<NormalCase>& info) { return info.param.name; });

#undef BREVE
#undef DIAERESIS
#undef ACUTE
#undef DOT_BELOW
#undef CIRCUMFLEX

TEST(IntToStr, PlainDecimalWithMinusWhenNegative) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "0"}, {-1, "-1"}, {1, "1"}, {INT_MIN, "-2147483648"}, {INT_MAX, "2147483647"},
      {80, "80"}, {4000, "4000"}, {-4000, "-4000"}, {1000000, "1000000"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(IntToStr(value), text) << value;
}

// What IntToStr gives is used as any text is: compared, joined on either side, kept as AnsiString,
// printed.
TEST(IntToStr, ReadsAsText) {
  EXPECT_EQ(std::string_view(IntToStr(-42)), "-42");
  EXPECT_EQ(AnsiString(IntToStr(7)), "7");
  EXPECT_EQ("(" + IntToStr(3) + ", " + IntToStr(-4) + ")", "(3, -4)");
  EXPECT_EQ(IntToStr(12) + AnsiString("ab"), "12ab");
  std::ostringstream out;
  out << IntToStr(2147483647);
  EXPECT_EQ(out.str(), "2147483647");
}

TEST(IntToStr, StrToIntReadsBackEveryValue) {
  std::vector<int> values = {0, INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX - 1};
  for (long long p = 1; p <= INT_MAX; p *= 10)
    for (long long v : {p - 1, p, p + 1, -p + 1, -p, -p - 1}) values.push_back(static_cast<int>(v));
  std::mt19937 rng(20240501);
  std::uniform_int_distribution<int> any(INT_MIN, INT_MAX);
  for (int i = 0; i < 2000; ++i) values.push_back(any(rng));
  for (int v : values) {
    const AnsiString text = IntToStr(v);
    EXPECT_EQ(text, std::to_string(v));
    EXPECT_EQ(StrToInt(text), v) << text;
    EXPECT_EQ(StrToInt(" " + text + "\t"), v) << text;
  }
}

}  // namespace
