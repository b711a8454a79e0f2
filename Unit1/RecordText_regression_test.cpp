// What the fuzzers found in the record's text fields (fuzz/fuzz_recordtext), kept as fixed cases.
//
// glibc's iconv drops the tag characters U+E0000..U+E007F on the way to Windows-1251 instead of
// refusing them: unless the fields refuse such a text themselves, it is kept without them, and a
// ten-character text with one gets in. Found as the input "t\0\0\0", which read as a code point
// is U+E0000. The same texts typed into the window are rows of Commands_test.cpp's refused adds.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "RecordText.h"

namespace {

struct Case {
  const char* name;
  std::string text;
  const char* refusal;  // how the message starts: which rule refuses the text
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class TagCharacterTest : public ::testing::TestWithParam<Case> {};

TEST_P(TagCharacterTest, IsRefusedAndLeavesTheFieldAlone) {
  char field[kFieldChars + 1];
  std::strcpy(field, "before");
  try {
    StrToField(field, GetParam().text, "firma");
    ADD_FAILURE() << "kept as \"" << FieldToStr(field) << "\"";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message.rfind(GetParam().refusal, 0), 0u) << e.Message;
  }
  EXPECT_STREQ(field, "before");
}

constexpr const char* kTagRule = "firma: nedopustimyj simvol";

INSTANTIATE_TEST_SUITE_P(
    FoundByFuzzing, TagCharacterTest,
    ::testing::Values(Case{"unassigned_tag_alone", "\xF3\xA0\x80\x80", kTagRule},     // U+E0000
                      Case{"language_tag_first", "\xF3\xA0\x80\x81WD", kTagRule},    // U+E0001
                      Case{"tag_letter_last", "seagate\xF3\xA0\x81\x81", kTagRule},  // U+E0041
                      // Nine characters, the most a field holds: only the tag rule refuses it.
                      Case{"eight_letters_and_cancel_tag", "Квантумо\xF3\xA0\x81\xBF", kTagRule},  // U+E007F
                      // Ten characters: refused for its length before the tag is looked at.
                      Case{"nine_letters_and_cancel_tag", "Квантумов\xF3\xA0\x81\xBF",
                           "firma: ne bolee 9 simvolov"}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
