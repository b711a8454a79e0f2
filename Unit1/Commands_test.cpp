// The listing and the five commands, through real clicks and typing.

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <cstring>

#include "RecordText.h"
#include "TestText.h"
#include "Unit1_test_support.h"

namespace {

using testing_vcl::Click;
using testing_vcl::Type;

// Drives the listing and the add, remove, search, clear and exit commands, then compares the grid,
// the queue, the labels and the error messages with what is expected. The listing tests and the
// search cases push records straight into the global ochered through Record, passing by the form;
// the others type into the fields and click. The expected row counts build on a window that opens
// with an empty queue and a two-row grid, one heading and one blank. An add makes the grid one row
// longer even when it is refused, so row count and queue length can drift apart.
vint Record(const Disk& d) {
  vint v{};
  StrToField(v.firma, d.firma, "firma");
  StrToField(v.marka, d.marka, "marka");
  v.objom = d.objom;
  v.zena = d.zena;
  return v;
}

TEST_F(FormTest, ShowListsQueueFrontToBackAndBlanksTheRest) {
  for (const Disk& d : {kSeagate, kWd, kHitachi}) ochered.push(Record(d));
  // Five rows are the heading, three records and one spare. The stale text goes into the spare
  // row, index 4, which show has to blank; cells are addressed as column, then row.
  Form1->StringGrid1->RowCount = 5;
  Form1->StringGrid1->Cells[1][4] = "stale";
  show(ochered);
  ExpectShows({kSeagate, kWd, kHitachi}, 5);
  // Row 3 holds the third record, so this is its price, minus sign included.
  EXPECT_EQ(AnsiString(Form1->StringGrid1->Cells[4][3]), "-100");
  EXPECT_EQ(AnsiString(Form1->StringGrid1->Cells[1][0]), kHeadings[1]);

  // The queue comes out as it went in, and a second listing gives the same grid.
  EXPECT_EQ(Held(), (std::deque<Disk>{kSeagate, kWd, kHitachi}));
  show(ochered);
  ExpectShows({kSeagate, kWd, kHitachi}, 5);
}

TEST_F(FormTest, ShowOfEmptyQueueBlanksEveryRowAndSaysSo) {
  Form1->StringGrid1->RowCount = 4;
  // Row 0 is left out because it holds the headings. show blanks the rows but leaves their number
  // at 4.
  for (int r = 1; r < 4; ++r)
    for (int c = 1; c <= 4; ++c) Form1->StringGrid1->Cells[c][r] = "x";
  show(ochered);
  ExpectShows({}, 4);
}

TEST_F(FormTest, AddPutsTheTypedRecordAtTheBack) {
  // Nothing is typed first: the fields open with the seagate record in them, so a bare click adds
  // kSeagate.
  Click(Form1->Button1);
  ExpectShows({kSeagate}, 3);
  Add(kHitachi);
  ExpectShows({kSeagate, kHitachi}, 4);
  EXPECT_EQ(Held(), (std::deque<Disk>{kSeagate, kHitachi}));
  EXPECT_TRUE(errors_.messages().empty());
  // The fields keep what was typed.
  EXPECT_EQ(AnsiString(Form1->Edit1->Text), kHitachi.firma);
}

TEST_F(FormTest, RemoveTakesTheFrontRecord) {
  Add(kSeagate);
  Add(kWd);
  Click(Form1->Button2);
  // Two adds took the grid from 2 rows to 4; each removal takes one off, down to 2.
  ExpectShows({kWd}, 3);
  Click(Form1->Button2);
  ExpectShows({}, 2);
  Click(Form1->Button2);  // on an empty queue: nothing to take, the grid stays at two rows
  ExpectShows({}, 2);
  EXPECT_TRUE(errors_.messages().empty());
}

TEST_F(FormTest, ClearEmptiesTheQueue) {
  // Clearing a queue that is already empty is allowed and leaves the two opening rows.
  Click(Form1->Button4);
  ExpectShows({}, 2);
  Add(kSeagate);
  Add(kWd);
  Click(Form1->Button4);
  ExpectShows({}, 2);
  EXPECT_TRUE(ochered.empty());
  Add(kHitachi);
  ExpectShows({kHitachi}, 3);
}

// The queue is listed front to back, key is the text typed as the price, and result is the three
// result labels joined by bars.
struct SearchCase {
  const char* name;
  std::vector<Disk> queue;
  const char* key;
  std::string result;
  friend void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }
};

class SearchTest : public FormTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchTest, ShowsFirstRecordWithThePriceOrNetTakogoVinta) {
  // These records never pass through the grid, so a match can come only from the queue.
  for (const Disk& d : GetParam().queue) ochered.push(Record(d));
  Search(GetParam().key);
  EXPECT_EQ(ResultText(), GetParam().result);
  EXPECT_TRUE(errors_.messages().empty());
}

// Same price as kSeagate but other texts, so the result shows which of the two was found.
const Disk kSeagate2{"seagate2", "x", 1, 4000};

// With kWd, kSeagate, kSeagate2 and key 4000, the first price, 2500, is passed over and the second
// matches, giving seagate. The key " -100 " shows that spaces around the number are accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchTest,
    ::testing::Values(SearchCase{"default_record_default_key", {kSeagate}, "700", kNotFound},
                      SearchCase{"default_record_its_price", {kSeagate}, "4000", "seagate|barracuda|80"},
                      SearchCase{"empty_queue", {}, "4000", kNotFound},
                      SearchCase{"two_with_the_price", {kWd, kSeagate, kSeagate2}, "4000",
                                 "seagate|barracuda|80"},
                      // Both matches short of the back: the first, not the last.
                      SearchCase{"two_with_the_price_before_the_back", {kWd, kSeagate, kSeagate2, kHitachi}, "4000",
                                 "seagate|barracuda|80"},
                      SearchCase{"only_the_back_one", {kSeagate, kWd}, "2500", "WD|Caviar|250"},
                      SearchCase{"none_of_several", {kSeagate, kWd}, "1", kNotFound},
                      SearchCase{"negative_cyrillic", {kSeagate, kHitachi}, " -100 ", "Хитачи|Деск|500"}),
    [](const auto& info) { return info.param.name; });

TEST_F(FormTest, SearchChangesNeitherQueueNorGrid) {
  Add(kSeagate);
  Search("4000");
  ExpectShows({kSeagate}, 3);
  EXPECT_EQ(Held(), (std::deque<Disk>{kSeagate}));
}

// An add that refuses what was typed shows one message and loses nothing: the queue and the
// records listed stay as they were, the grid has one more row (it grows before the fields are
// read), and the four fields keep what was typed.
struct RefusedAdd {
  const char* name;
  std::string firma, marka, objom, zena;
  std::string refusal;  // how the one message starts
  friend void PrintTo(const RefusedAdd& c, std::ostream* os) { *os << c.name; }
};

class RefusedAddTest : public FormTest, public ::testing::WithParamInterface<RefusedAdd> {};

TEST_P(RefusedAddTest, ShowsOneMessageAndLosesNothingButGrowsTheGrid) {
  const RefusedAdd& c = GetParam();
  // On the queue the window opens with, then on one of two records.
  for (const std::deque<Disk>& queue : {std::deque<Disk>{}, std::deque<Disk>{kSeagate, kWd}}) {
    SCOPED_TRACE(std::to_string(queue.size()) + " records before");
    // The second pass starts with the extra row the first refusal left: 3 rows, then 5 after two
    // adds, then 6 after the refusal. Hence rows is read afresh rather than worked out from the
    // queue.
    for (const Disk& d : queue) Add(d);
    errors_.clear();
    const int rows = Form1->StringGrid1->RowCount;
    const AnsiString status = Form1->Label9->Caption;

    Add(c.firma, c.marka, c.objom, c.zena);

    // Stops the test here on a wrong count, as the next line indexes the first message.
    ASSERT_EQ(errors_.messages().size(), 1u);
    // Searching backwards from position 0 can match only there, so 0 means the message starts with
    // refusal.
    EXPECT_EQ(errors_.messages()[0].rfind(c.refusal, 0), 0u) << errors_.messages()[0];
    EXPECT_EQ(Held(), queue);
    ASSERT_EQ(Form1->StringGrid1->RowCount, rows + 1);
    EXPECT_EQ(Listed(), queue);
    // The new last row has index rows, so the loop includes it. With two records and 5 rows
    // before, rows 3 to 5 must be blank, the fixed column too.
    for (int r = static_cast<int>(queue.size()) + 1; r <= rows; ++r)
      for (int col = 0; col < TStringGrid::ColCount; ++col)
        EXPECT_EQ(AnsiString(Form1->StringGrid1->Cells[col][r]), "") << "row " << r << " column " << col;
    EXPECT_EQ(AnsiString(Form1->Label9->Caption), status);
    EXPECT_EQ(AnsiString(Form1->Edit1->Text), c.firma);
    EXPECT_EQ(AnsiString(Form1->Edit2->Text), c.marka);
    EXPECT_EQ(AnsiString(Form1->Edit3->Text), c.objom);
    EXPECT_EQ(AnsiString(Form1->Edit4->Text), c.zena);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedAddTest,
    ::testing::Values(
        RefusedAdd{"capacity_not_a_number", "WD", "Caviar", "abc", "2500", "«abc» в поле «объем» — не целое число."},
        RefusedAdd{"capacity_not_a_number_in_the_default_record", "seagate", "barracuda", "abc", "4000",
                   "«abc» в поле «объем» — не целое число."},
        RefusedAdd{"price_empty", "WD", "Caviar", "250", "", "Поле «цена» пусто. Введите целое число"},
        RefusedAdd{"capacity_blanks_only", "WD", "Caviar", " \t ", "2500", "Поле «объем» пусто."},
        // Both numbers bad: the first read is the one named.
        RefusedAdd{"both_empty", "WD", "Caviar", "", "", "Поле «объем» пусто."},
        // The same text in both: the one read, not the one that holds it first.
        RefusedAdd{"price_out_of_range", "WD", "Caviar", "2147483647", "2147483648",
                   "«2147483648» в поле «цена» — число вне допустимого диапазона. Введите целое число от "
                   "-2147483648 до 2147483647."},
        RefusedAdd{"capacity_below_the_range", "WD", "Caviar", "-2147483649", "-2147483649",
                   "«-2147483649» в поле «объем» — число вне допустимого диапазона."},
        RefusedAdd{"firma_of_ten_letters", "Квантумово", "x", "1", "2", "firma: ne bolee 9 simvolov"},
        RefusedAdd{"marka_of_ten_letters", "seagate", "barracudas", "1", "2", "marka: ne bolee 9 simvolov"},
        RefusedAdd{"umlaut", "Müller", "x", "1", "2", "firma: nedopustimyj simvol «ü» (U+00FC) na 2-m meste,"},
        RefusedAdd{"e_acute_in_marka", "WD", "Renée", "1", "2",
                   "marka: nedopustimyj simvol «é» (U+00E9) na 4-m meste,"},
        RefusedAdd{"emoji", "disk\xF0\x9F\x92\xBE", "x", "1", "2", "firma: nedopustimyj simvol"},
        RefusedAdd{"tab", "a\tb", "x", "1", "2", "firma: nedopustimyj upravlyayushchij simvol (U+0009) na 2-m meste"},
        RefusedAdd{"del_in_marka", "WD", "Cav\x7Fiar", "1", "2", "marka: nedopustimyj upravlyayushchij simvol"},
        // Found by fuzzing (RecordText_regression_test.cpp): a tag character, which iconv drops.
        RefusedAdd{"tag_character_in_firma", "seagate\xF3\xA0\x81\x81", "barracuda", "80", "4000",
                   "firma: nedopustimyj simvol"},
        RefusedAdd{"tag_character_ninth_in_marka", "seagate", "Квантумо\xF3\xA0\x81\xBF", "80", "4000",
                   "marka: nedopustimyj simvol"}),
    [](const ::testing::TestParamInfo<RefusedAdd>& info) { return std::string(info.param.name); });

// The fields are read in order; those before the refused one are kept in vvod.
TEST_F(FormTest, RefusedAddHasReadTheFieldsBeforeTheRefusedOne) {
  Add(kSeagate);
  Add("WD", "Caviar", "abc", "2500");
  EXPECT_STREQ(vvod.firma, "WD");
  EXPECT_STREQ(vvod.marka, "Caviar");
  Add("WD", "Caviar", "250", "");  // a refused price: the capacity has been read already
  // The first add left 80 here, so 250 can only come from this last one.
  EXPECT_EQ(vvod.objom, 250);
  EXPECT_EQ(errors_.messages().size(), 2u);
  EXPECT_EQ(Held(), (std::deque<Disk>{kSeagate}));
  // Two opening rows plus one for each of three adds, though only one record was kept.
  EXPECT_EQ(Form1->StringGrid1->RowCount, 5);
}

TEST_F(FormTest, RemoveAfterRefusedAddOnEmptyQueueShrinksTheGridBack) {
  Add("seagate", "barracuda", "abc", "4000");
  EXPECT_EQ(errors_.messages().size(), 1u);
  EXPECT_EQ(Form1->StringGrid1->RowCount, 3);
  // There is no record to take, yet the grid still gives up its surplus row, going from 3 to 2.
  Click(Form1->Button2);
  ExpectShows({}, 2);
}

// All four texts are exactly nine characters, the longest accepted; the Cyrillic ones take 18
// bytes each in UTF-8.
TEST_F(FormTest, NineCharacterTextsAreKeptWhole) {
  const Disk latin{"barracuda", "seagateXL", 1, 2};
  const Disk cyrillic{"Квантумов", "Фуджицууу", 3, 4};
  Add(latin);
  Add(cyrillic);
  EXPECT_TRUE(errors_.messages().empty());
  ExpectShows({latin, cyrillic}, 4);
  Search("4");
  EXPECT_EQ(ResultText(), "Квантумов|Фуджицууу|3");
}

// Through the window: typed key by key (the mark its own key) into one field, pasted from the
// clipboard into the other, added, listed and found; the fields keep what was typed.
TEST_F(FormTest, DecomposedLettersTypedOrPastedAreKeptAsTheLettersAndListed) {
  const std::string typed = "Ча" "и" BREVE "ковски";
  const std::string pasted = "Е" DIAERESIS "жик";
  testing_vcl::Type(Form1->Edit1, typed);
  auto* edit2 = static_cast<QLineEdit*>(testing_vcl::WidgetOf(Form1->Edit2));
  QApplication::clipboard()->setText(QString::fromStdString(pasted));
  edit2->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(edit2, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit2, Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(AnsiString(Form1->Edit2->Text), pasted) << "the paste did not arrive";
  testing_vcl::Type(Form1->Edit4, "4000");
  testing_vcl::Click(Form1->Button1);

  EXPECT_TRUE(errors_.messages().empty()) << errors_.messages()[0];
  const Disk stored{"Чайковски", "Ёжик", 80, 4000};
  EXPECT_EQ(Held(), std::deque<Disk>{stored});
  ExpectShows({stored}, 3);
  EXPECT_EQ(AnsiString(Form1->Edit1->Text), typed);
  EXPECT_EQ(AnsiString(Form1->Edit2->Text), pasted);
  Search("4000");
  EXPECT_EQ(ResultText(), "Чайковски|Ёжик|80");

  // Ten letters stay ten however they are spelt: refused, and nothing typed is lost.
  const std::string ten = "Квантумов" "и" BREVE;
  testing_vcl::Type(Form1->Edit1, ten);
  testing_vcl::Click(Form1->Button1);
  ASSERT_EQ(errors_.messages().size(), 1u);
  EXPECT_EQ(errors_.messages()[0], "firma: ne bolee 9 simvolov");
  EXPECT_EQ(Held(), std::deque<Disk>{stored});
  EXPECT_EQ(AnsiString(Form1->Edit1->Text), ten);
}

TEST_F(FormTest, RefusedSearchKeepsTheResultLabelsAndNamesTheSearchField) {
  Search("abc");
  ASSERT_EQ(errors_.messages().size(), 1u);
  EXPECT_EQ(ResultText(), kResultAtStart);
  Add(kSeagate);
  Search("4000");
  // The record's price field holds the same text: the search field is the one read.
  Add("WD", "Caviar", "", "");
  Search("");
  Search("99999999999");
  ASSERT_EQ(errors_.messages().size(), 4u);
  const std::string name = Designed("Edit5").accessible_name;  // as a screen reader calls it
  EXPECT_EQ(errors_.messages()[0].rfind("«abc» в поле «" + name + "» — не целое число.", 0), 0u)
      << errors_.messages()[0];
  EXPECT_EQ(errors_.messages()[2].rfind("Поле «" + name + "» пусто.", 0), 0u) << errors_.messages()[2];
  EXPECT_EQ(errors_.messages()[3].rfind("«99999999999» в поле «" + name + "» — число вне допустимого диапазона.",
                                        0),
            0u)
      << errors_.messages()[3];
  EXPECT_EQ(ResultText(), "seagate|barracuda|80");
}

TEST_F(FormTest, ResultLabelsGrowToTheirCaptions) {
  // Nine-letter texts and the largest 32-bit capacity make long captions for all three labels.
  Add("Квантумов", "Фуджицууу", "2147483647", "5");
  Search("5");
  for (TLabel* l : {Form1->Label6, Form1->Label7, Form1->Label8}) EXPECT_TRUE(testing_vcl::FitsItsInk(l));
  // Growing must not shift the label: its top left corner stays where it was designed.
  EXPECT_EQ(testing_vcl::WidgetOf(Form1->Label6)->pos(), QPoint(Designed("Label6").left, Designed("Label6").top));
}

TEST_F(FormTest, ExitEmptiesTheQueueAndClosesTheWindow) {
  Add(kSeagate);
  Add(kWd);
  bool ran = false;
  // Run does not return until the loop ends, so the click has to be queued beforehand. ran proves
  // that it took place.
  testing_vcl::OnLoop exit([&] {
    ran = true;
    Click(Form1->Button5);
  });
  // Bounds the wait should the exit button fail to end the loop; fired then tells that from a
  // normal return.
  testing_vcl::Watchdog watchdog(5000);
  Application->Run();
  EXPECT_FALSE(watchdog.fired());
  EXPECT_TRUE(ran);
  EXPECT_TRUE(ochered.empty());
  EXPECT_FALSE(testing_vcl::WindowOf(Form1)->isVisible());
}

}  // namespace
