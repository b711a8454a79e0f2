#include "RecordText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Case {
  const char* name;
  std::string text;
  bool accepted;
};

class StrToFieldTest : public ::testing::TestWithParam<Case> {};

TEST_P(StrToFieldTest, KeepsWholeTextOrRefusesAndLeavesFieldAlone) {
  const Case& c = GetParam();
  char field[kFieldChars + 1];
  std::strcpy(field, "before");
  if (c.accepted) {
    StrToField(field, c.text, "firma");
    EXPECT_EQ(FieldToStr(field), c.text);
    EXPECT_LE(std::strlen(field), kFieldChars);
  } else {
    try {
      StrToField(field, c.text, "marka");
      FAIL() << "accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message.rfind("marka: ", 0), 0u) << e.Message;
    }
    EXPECT_STREQ(field, "before");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StrToFieldTest,
    ::testing::Values(Case{"empty", "", true}, Case{"latin_nine", "barracuda", true},
                      Case{"cyrillic_nine", "Квантумов", true}, Case{"mixed_nine", "WD Синий1", true},
                      Case{"yo_and_signs", "Ёж №5 «»", true}, Case{"euro", "€", true},
                      Case{"latin_ten", "barracudas", false}, Case{"cyrillic_ten", "Квантумово", false},
                      Case{"megabyte", std::string(1 << 20, 'x'), false}, Case{"umlaut", "Müller", false},
                      Case{"emoji", "disk\xF0\x9F\x92\xBE", false}, Case{"cjk", "東芝", false},
                      Case{"nul_inside", std::string("ab\0cd", 5), false}, Case{"tab", "a\tb", false},
                      Case{"newline", "a\nb", false}, Case{"del", "a\x7F", false},
                      Case{"c1_control", "a\xC2\x85", false}, Case{"broken_utf8", "a\xD0", false},
                      Case{"lone_continuation", "\x80", false}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(StrToField, MessagesNameTheLimitOrTheCharacterInLatinLetters) {
  char field[kFieldChars + 1] = "";
  try {
    StrToField(field, "Квантумово", "firma");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "firma: ne bolee 9 simvolov");
  }
  try {
    StrToField(field, "ü", "marka");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message.rfind("marka: nedopustimyj simvol", 0), 0u) << e.Message;
  }
}

TEST(FieldToStr, DecodesEveryDefinedByteAndNeverYieldsBrokenText) {
  for (int b = 1; b < 256; ++b) {
    const char field[kFieldChars + 1] = {static_cast<char>(b), '\0'};
    const std::string text = FieldToStr(field);
    EXPECT_FALSE(text.empty()) << b;
    if (b >= 0x20 && b != 0x7F && text != "\xEF\xBF\xBD") {
      char back[kFieldChars + 1];
      StrToField(back, text, "firma");
      EXPECT_EQ(static_cast<unsigned char>(back[0]), b);
    }
  }
  const char unterminated[kFieldChars + 1] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};
  EXPECT_EQ(FieldToStr(unterminated), "abcdefghij");
}

}  // namespace
