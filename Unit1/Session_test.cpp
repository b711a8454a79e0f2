// Long random sessions through the real buttons, checked after every command against a plain
// model of the queue, the grid's row count, the status line and the result labels.

#include <random>

#include "RecordText.h"
#include "Unit1_test_support.h"

namespace {

struct Model {
  std::deque<Disk> queue;
  int rows = 2;
  std::string status;  // what the last listing wrote into Label9
  std::string result = "результат| поиска|по цене";
};

std::optional<int> Number(const std::string& text) {
  try {
    return StrToInt(text);
  } catch (const Exception&) {
    return std::nullopt;
  }
}

bool StorableField(const std::string& text);

class Session {
 public:
  explicit Session(unsigned seed) : rng_(seed) {}

  std::string Pick(const std::vector<std::string>& choices) {
    return choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(rng_)];
  }
  int Die(int sides) { return std::uniform_int_distribution<int>(0, sides - 1)(rng_); }

  std::string Text() {
    if (Die(6) > 0)
      return Pick({"seagate", "WD", "Квантумов", "Фуджицу", "hitachi", "IBM", "Самсунг", "x", "barracuda"});
    return Pick({"", "Квантумово", "barracudas", "Müller", "disk\xF0\x9F\x92\xBE", "a\tb", " "});
  }
  std::string Price() {
    if (Die(5) > 0) return std::to_string(Die(8) * 500);  // few prices, so searches find some
    return Pick({"", "abc", "12abc", "2147483648", "-2147483648", " 7 ", "1.5", "+-1"});
  }

 private:
  std::mt19937 rng_;
};

class SessionTest : public FormTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(SessionTest, GridAndLabelsFollowTheQueue) {
  Session s(GetParam());
  Model m;
  for (int step = 0; step < 150; ++step) {
    SCOPED_TRACE("seed " + std::to_string(GetParam()) + ", step " + std::to_string(step));
    errors_.clear();
    bool refused = false;
    switch (s.Die(10)) {
      case 0: case 1: case 2: case 3: {
        const std::string firma = s.Text(), marka = s.Text(), objom = s.Price(), zena = s.Price();
        Add(firma, marka, objom, zena);
        ++m.rows;
        if (StorableField(firma) && StorableField(marka) && Number(objom) && Number(zena)) {
          m.queue.push_back({firma, marka, *Number(objom), *Number(zena)});
          m.status = " ";
        } else {
          refused = true;
        }
        break;
      }
      case 4: case 5:
        testing_vcl::Click(Form1->Button2);
        if (!m.queue.empty()) m.queue.pop_front();
        if (m.rows > 2) --m.rows;
        m.status = m.queue.empty() ? "ochered pusta" : " ";
        break;
      case 6: case 7: case 8: {
        const std::string key = s.Price();
        Search(key);
        if (!Number(key)) {
          refused = true;
          break;
        }
        m.result = "net|takogo|vinta";
        for (const Disk& d : m.queue)
          if (d.zena == *Number(key)) {
            m.result = d.firma + "|" + d.marka + "|" + std::to_string(d.objom);
            break;
          }
        break;
      }
      default:
        testing_vcl::Click(Form1->Button4);
        m.queue.clear();
        m.rows = 2;
        m.status = "ochered pusta";
    }
    ASSERT_EQ(errors_.messages().size(), refused ? 1u : 0u);
    ASSERT_EQ(Held(), m.queue);
    ASSERT_EQ(Form1->StringGrid1->RowCount, m.rows);
    ASSERT_EQ(Listed(), m.queue);
    for (int r = static_cast<int>(m.queue.size()) + 1; r < m.rows; ++r)
      for (int c = 0; c < TStringGrid::ColCount; ++c) ASSERT_EQ(AnsiString(Form1->StringGrid1->Cells[c][r]), "");
    ASSERT_EQ(AnsiString(Form1->Label9->Caption), m.status);
    ASSERT_EQ(ResultText(), m.result);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SessionTest, ::testing::Values(1u, 2u, 3u, 2024u));

bool StorableField(const std::string& text) {
  char field[10];
  try {
    StrToField(field, text, "firma");
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace
