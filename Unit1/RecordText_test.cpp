// The record's text fields: what they keep, what they refuse, and the text they give back.

#include "RecordText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TestText.h"

namespace {

struct Case {
  const char* name;
  std::string text;
  bool accepted;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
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
                      // The only letter that is not ASCII is the last, at every length: a field is
                      // read a word of eight bytes at a time, and its last byte is in the next.
                      Case{"last_of_two_cyrillic", "aЖ", true}, Case{"last_of_eight_cyrillic", "barracuЖ", true},
                      Case{"last_of_nine_cyrillic", "barracudЖ", true}, Case{"last_of_nine_yo", "seagate ё", true},
                      Case{"last_of_nine_euro", "12345678€", true},
                      Case{"latin_ten", "barracudas", false}, Case{"cyrillic_ten", "Квантумово", false},
                      Case{"megabyte", std::string(1 << 20, 'x'), false}, Case{"umlaut", "Müller", false},
                      Case{"emoji", "disk\xF0\x9F\x92\xBE", false}, Case{"cjk", "東芝", false},
                      Case{"nul_inside", std::string("ab\0cd", 5), false}, Case{"tab", "a\tb", false},
                      Case{"newline", "a\nb", false}, Case{"del", "a\x7F", false},
                      Case{"c1_control", "a\xC2\x85", false}, Case{"broken_utf8", "a\xD0", false},
                      Case{"lone_continuation", "\x80", false}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// Text pasted from elsewhere: letters spelt as a base letter and a combining mark.
struct Pasted {
  const char* name;
  std::string text;
  const char* stored;   // as FieldToStr gives it back; null: refused
  const char* refusal = nullptr;  // for a refused text: what the message says after the field's name
  friend void PrintTo(const Pasted& c, std::ostream* os) { *os << c.name; }
};

class PastedTextTest : public ::testing::TestWithParam<Pasted> {};

TEST_P(PastedTextTest, IsStoredAsTheSameLettersTypedOrRefusedAsTheyWouldBe) {
  const Pasted& c = GetParam();
  char field[kFieldChars + 1];
  std::strcpy(field, "before");
  if (c.stored != nullptr) {
    StrToField(field, c.text, "firma");
    EXPECT_EQ(FieldToStr(field), c.stored);
    // Byte for byte what the letters typed give.
    char typed[kFieldChars + 1];
    StrToField(typed, c.stored, "firma");
    EXPECT_STREQ(field, typed);
  } else {
    try {
      StrToField(field, c.text, "firma");
      ADD_FAILURE() << "kept as \"" << FieldToStr(field) << "\"";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message.rfind(std::string("firma: ") + c.refusal, 0), 0u) << e.Message;
    }
    EXPECT_STREQ(field, "before");
  }
}

constexpr const char* kTooLong = "ne bolee 9 simvolov";
constexpr const char* kInvalid = "nedopustimyj simvol";

INSTANTIATE_TEST_SUITE_P(
    Decomposed, PastedTextTest,
    ::testing::Values(
        // Nine letters, ten code points: counted as nine.
        Pasted{"nine_letters_one_short_i", "Ча" "и" BREVE "ковски", "Чайковски"},
        Pasted{"nine_letters_yo_and_capital_short_i", "Е" DIAERESIS "жик " "И" BREVE "орк", "Ёжик Йорк"},
        Pasted{"short_i_last", "Гаи" BREVE, "Гай"}, Pasted{"yo", "е" DIAERESIS "лка", "ёлка"},
        Pasted{"mixed_with_typed", "й" "и" BREVE, "йй"},
        // The other letters with marks Windows-1251 holds: Ukrainian, Belarusian, Macedonian.
        Pasted{"yi", "Ки\xD1\x96" DIAERESIS "в", "Київ"}, Pasted{"capital_yi", "\xD0\x86" DIAERESIS, "Ї"},
        Pasted{"short_u", "у" BREVE, "ў"}, Pasted{"gje_and_kje", "г" ACUTE "к" ACUTE, "ѓќ"},
        // A sign Unicode counts as a letter that Windows-1251 has.
        Pasted{"kelvin_sign", "\xE2\x84\xAA" "elvin", "Kelvin"},
        // Refused as before: still ten letters, or a letter Windows-1251 has not.
        Pasted{"ten_letters", "Квантумов" "и" BREVE, nullptr, kTooLong},
        Pasted{"acute_on_cyrillic_i", "и" ACUTE, nullptr, kInvalid},
        Pasted{"latin_e_acute", "Cafe" ACUTE, nullptr, kInvalid},
        Pasted{"a_umlaut", "Mu" DIAERESIS "ller", nullptr, kInvalid},
        Pasted{"lone_mark", BREVE, nullptr, kInvalid}, Pasted{"a_mark_too_many", "и" BREVE BREVE, nullptr, kInvalid},
        Pasted{"ohm_sign", "\xE2\x84\xA6", nullptr, kInvalid},
        Pasted{"byte_order_mark_first", "\xEF\xBB\xBF" "и" BREVE, nullptr, kInvalid},
        Pasted{"broken_byte_last", "и" BREVE "\xD0", nullptr, kInvalid},
        Pasted{"mark_then_tab", "и" BREVE "\t", nullptr, "nedopustimyj upravlyayushchij simvol"}),
    [](const ::testing::TestParamInfo<Pasted>& info) { return info.param.name; });

// A refused character is named: quoted, with its code point (a mark or an invisible character
// does not show by itself), and where it stands among the letters as typed.
TEST(StrToField, RefusalNamesTheCharacterThatCannotBeStored) {
  const std::string rest = ", mozhno tolko russkie i latinskie bukvy, cifry i znaki";
  const struct {
    const char* name;
    std::string text;
    std::string message;
  } cases[] = {
      {"latin_e_acute", "Renée", "marka: nedopustimyj simvol «é» (U+00E9) na 4-m meste" + rest},
      {"first", "ümlaut", "marka: nedopustimyj simvol «ü» (U+00FC) na 1-m meste" + rest},
      {"the_first_of_two", "Ренé ü", "marka: nedopustimyj simvol «é» (U+00E9) na 4-m meste" + rest},
      // Pasted with a combining mark: one character where it stands, as typed.
      {"decomposed_e_acute", "Rene" ACUTE "e", "marka: nedopustimyj simvol «é» (U+00E9) na 4-m meste" + rest},
      {"decomposed_before", "Ча" "и" BREVE "üк", "marka: nedopustimyj simvol «ü» (U+00FC) na 4-m meste" + rest},
      {"mark_without_letter", "и" ACUTE, "marka: nedopustimyj simvol «" ACUTE "» (U+0301) na 2-m meste" + rest},
      {"emoji", "disk\xF0\x9F\x92\xBE", "marka: nedopustimyj simvol «\xF0\x9F\x92\xBE» (U+1F4BE) na 5-m meste" + rest},
      // Six hex digits where it takes them.
      {"plane_16", "a\xF4\x80\x80\x80", "marka: nedopustimyj simvol «\xF4\x80\x80\x80» (U+100000) na 2-m meste" + rest},
      {"byte_order_mark", "\xEF\xBB\xBFWD", "marka: nedopustimyj simvol «\xEF\xBB\xBF» (U+FEFF) na 1-m meste" + rest},
      // What iconv drops without a word is named too.
      {"tag_character", "WD\xF3\xA0\x81\x81",
       "marka: nedopustimyj simvol «\xF3\xA0\x81\x81» (U+E0041) na 3-m meste" + rest},
      // Not UTF-8: the byte.
      {"broken_byte", "ab\xD0", "marka: nedopustimyj simvol (bajt 0xD0) na 3-m meste" + rest},
      {"surrogate", "a\xED\xA0\x80", "marka: nedopustimyj simvol (bajt 0xED) na 2-m meste" + rest},
      // Control characters: the code point, nothing quoted.
      {"tab", "a\tb", "marka: nedopustimyj upravlyayushchij simvol (U+0009) na 2-m meste"},
      {"nul", std::string("WD\0", 3), "marka: nedopustimyj upravlyayushchij simvol (U+0000) na 3-m meste"},
      {"del_after_cyrillic", "Жж\x7F", "marka: nedopustimyj upravlyayushchij simvol (U+007F) na 3-m meste"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char field[kFieldChars + 1] = "before";
    try {
      StrToField(field, c.text, "marka");
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, c.message);
    }
    EXPECT_STREQ(field, "before");
  }
}

#undef BREVE
#undef DIAERESIS
#undef ACUTE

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

// A field is read a word at a time, past its terminator: what an earlier, longer text left there
// (high bytes, which would make the text look non-ASCII, and 0x01, which a zero-byte test can take
// for a terminator when the word is read in the wrong byte order) is never part of the text.
TEST(FieldToStr, StopsAtTheTerminatorWhateverFollowsIt) {
  const struct {
    char byte;
    const char* text;
  } letters[] = {{'k', "k"}, {'\xCA', "К"}};  // Latin, and Cyrillic in Windows-1251
  for (const auto& letter : letters) {
    for (char left : {'\x01', '\x80', '\xFF', 'x'}) {
      for (std::size_t length = 0; length <= kFieldChars; ++length) {
        char field[kFieldChars + 1];
        std::memset(field, left, sizeof field);
        std::memset(field, letter.byte, length);
        field[length] = '\0';
        std::string text;
        for (std::size_t i = 0; i < length; ++i) text += letter.text;
        EXPECT_EQ(FieldToStr(field), text) << length << " letters, then 0x" << std::hex
                                           << int(static_cast<unsigned char>(left)) << " after the terminator";
      }
    }
  }
}

// The longest texts a field gives: nine characters of three bytes each in UTF-8, mixed with
// narrower ones in every order, and ten in a field without its terminator.
TEST(FieldToStr, TheWidestTextsComeBackWhole) {
  const struct {
    const char* field;
    const char* text;
  } cases[] = {
      {"\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9", "№№№№№№№№№"},
      {"\x88\x98\x99\x88\x98\x99\x88\x98\x99", "€\uFFFD™€\uFFFD™€\uFFFD™"},
      {"a\xB9\xC1" "b\x88\xFF" "9\x99\xE0", "a№Бb€я9™а"},
  };
  for (const auto& c : cases) {
    char field[kFieldChars + 1] = {};
    std::memcpy(field, c.field, std::strlen(c.field));
    EXPECT_EQ(FieldToStr(field), c.text);
  }
  char unterminated[kFieldChars + 1];
  std::memset(unterminated, '\xB9', sizeof unterminated);
  EXPECT_EQ(FieldToStr(unterminated), "№№№№№№№№№№");
}

}  // namespace
