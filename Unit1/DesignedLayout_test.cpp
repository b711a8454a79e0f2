// The designed layout's reader: the rows it takes, and every malformed row refused by its line.

#include "DesignedLayout.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

namespace {

std::vector<LayoutRow> Read(const std::string& text) {
  std::istringstream in(text);
  return ReadLayout(in, "test.tsv");
}

TEST(ReadLayoutTest, TakesEveryFieldOfARow) {
  const auto rows = Read("# a comment\n\nLabel7\tlabel\t232\t120\t39\t-13\t11\t-1\t поиска\tlabel\t поиска\t\n"
                         "Edit1\tedit\t96\t24\t60\t21\t11\t2\tseagate\ttext\tфирма\tLabel1\n");
  ASSERT_EQ(rows.size(), 2u);
  const LayoutRow& l = rows[0];
  EXPECT_EQ(l.name, "Label7");
  EXPECT_EQ(l.kind, "label");
  EXPECT_EQ((std::vector<int>{l.left, l.top, l.width, l.height, l.font_pixels, l.tab_order}),
            (std::vector<int>{232, 120, 39, -13, 11, -1}));
  EXPECT_EQ(l.text, " поиска");  // a leading blank is the text's own
  EXPECT_EQ(l.role, "label");
  EXPECT_EQ(l.accessible_name, " поиска");
  EXPECT_EQ(l.label, "");  // the last field, empty after its tab
  EXPECT_EQ(rows[1].accessible_name, "фирма");
  EXPECT_EQ(rows[1].label, "Label1");
}

TEST(ReadLayoutTest, ReadsTheDesignedFile) {
  const auto rows = ReadLayoutFile(DQ_FORM1_LAYOUT);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].kind, "window");
  EXPECT_EQ(rows[0].name, "Form1");
}

struct Malformed {
  const char* name;
  std::string row;     // the third line of the file
  std::string saying;  // what the message says after "test.tsv:3: "
  friend void PrintTo(const Malformed& m, std::ostream* os) { *os << m.name; }
};

class MalformedRowTest : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedRowTest, IsRefusedByItsLine) {
  const Malformed& m = GetParam();
  const std::string good = "Button1\tbutton\t8\t8\t75\t25\t11\t1\tdobavit\tpush button\tdobavit\t\n";
  try {
    Read("# comment\n" + good + m.row + "\n" + good);
    FAIL() << "accepted: " << m.row;
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "test.tsv:3: " + m.saying);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MalformedRowTest,
    ::testing::Values(
        Malformed{"short", "Button1\tbutton\t8\t8\t75\t25\t11\t1\tdobavit\tpush button\tdobavit", "11 fields, expected 12"},
        Malformed{"long", "Button1\tbutton\t8\t8\t75\t25\t11\t1\tdobavit\tpush button\tdobavit\t\textra",
                  "13 fields, expected 12"},
        Malformed{"blanks only", "\t\t", "3 fields, expected 12"},
        Malformed{"letters", "B\tbutton\t8\teight\t75\t25\t11\t1\tt\tpush button\tt\t",
                  "field 4 is \"eight\", not a whole number"},
        Malformed{"trailing letter", "B\tbutton\t8\t8\t75x\t25\t11\t1\tt\tpush button\tt\t",
                  "field 5 is \"75x\", not a whole number"},
        Malformed{"empty number", "B\tbutton\t\t8\t75\t25\t11\t1\tt\tpush button\tt\t",
                  "field 3 is \"\", not a whole number"},
        Malformed{"leading blank", "B\tbutton\t8\t8\t75\t 25\t11\t1\tt\tpush button\tt\t",
                  "field 6 is \" 25\", not a whole number"},
        Malformed{"plus sign", "B\tbutton\t8\t8\t75\t25\t+11\t1\tt\tpush button\tt\t",
                  "field 7 is \"+11\", not a whole number"},
        Malformed{"fraction", "B\tbutton\t8\t8\t75\t25\t11\t1.5\tt\tpush button\tt\t",
                  "field 8 is \"1.5\", not a whole number"},
        Malformed{"out of range", "B\tbutton\t2147483648\t8\t75\t25\t11\t1\tt\tpush button\tt\t",
                  "field 3 is \"2147483648\", not a whole number"}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& c : name)
        if (c == ' ') c = '_';
      return name;
    });

}  // namespace
