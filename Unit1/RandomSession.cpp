#include "RandomSession.h"

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "TestText.h"

namespace {

using testing_vcl::Click;
using testing_vcl::Type;
using testing_vcl::Utf8;

// A text for the firm or model field, and whether a record can hold it.
struct Name {
  std::string text;
  bool storable;
};

// A text for a number field, and the number it must be read as, if any.
struct Number {
  std::string text;
  std::optional<int> value;
};

// How the message refusing number, typed into the field of that name, starts: a field of blanks
// only is called empty, any other text is quoted.
std::string RefusalOf(const Number& number, const std::string& field) {
  if (number.text.find_first_not_of(" \t") == std::string::npos) return "Поле «" + field + "» пусто.";
  return "«";
}

// Every letter of both alphabets a field holds, Ё and ё included.
std::vector<std::string> Letters() {
  std::vector<std::string> letters;
  for (char c = 'a'; c <= 'z'; ++c) letters.push_back(std::string(1, c));
  for (char c = 'A'; c <= 'Z'; ++c) letters.push_back(std::string(1, c));
  for (char32_t c = U'А'; c <= U'я'; ++c) letters.push_back(Utf8(c));
  letters.push_back("Ё");
  letters.push_back("ё");
  return letters;
}

// Characters a field refuses whatever else is typed with them. Those below the blank and DEL can
// only be pasted; the rest are typed, one key event each.
const std::vector<std::string> kRefusedChars = {
    "\t", "\n", "\r", std::string(1, '\0'), "\x01", "\x1B", "\x1F", "\x7F",
    "\xF0\x9F\x92\xBE",  // 💾
    "\xF0\x9F\x98\x80",  // 😀
    "ü", "ß", "Ω", "東", "\xEF\xBF\xBD", "е\xCC\x81" /* е and a combining acute */};

// Whether testing_vcl::Type pastes the text rather than typing it key by key: it holds a control
// character, or more than 200 UTF-16 units.
bool Pasted(const std::string& text) {
  std::size_t units = 0;
  for (unsigned char b : text) {
    if (b < 0x20 || b == 0x7F) return true;
    units += (b & 0xC0) != 0x80;
    units += b >= 0xF0;  // a character beyond the Basic Multilingual Plane is two units
  }
  return units > 200;
}

class Inputs {
 public:
  Inputs(unsigned seed, InputMix mix) : rng_(seed), mix_(mix) {}

  int Die(int sides) { return std::uniform_int_distribution<int>(0, sides - 1)(rng_); }
  bool OneIn(int n) { return Die(n) == 0; }
  template <class T>
  const T& Pick(const std::vector<T>& from) {
    return from[static_cast<std::size_t>(Die(static_cast<int>(from.size())))];
  }

  // A name or a number of the session's mix: of the typed mix, what would be pasted is drawn again.
  Name MakeName() {
    Name n = AnyName();
    while (mix_ == InputMix::kTyped && Pasted(n.text)) n = AnyName();
    return n;
  }
  Number MakeNumber() {
    Number n = AnyNumber();
    while (mix_ == InputMix::kTyped && Pasted(n.text)) n = AnyNumber();
    return n;
  }

  // A pasted megabyte: refused as a name; as a number either blanks around one, or all digits.
  Name MegabyteName() { return {std::string(1 << 20, 'a'), false}; }
  Number MegabyteNumber() {
    if (OneIn(2)) return {std::string(1 << 20, '7'), std::nullopt};
    std::string t(1 << 19, ' ');
    return {t + "1500" + t, 1500};
  }

 private:
  std::string Word(int chars) {
    std::string w;
    for (int i = 0; i < chars; ++i) w += Pick(letters_);
    return w;
  }

  Name AnyName() {
    switch (Die(12)) {
      case 0: case 1: case 2: case 3: case 4: case 5: case 6:
        return {Word(1 + Die(9)), true};
      case 7:
        return {Pick(kStorable), true};
      case 8:
        return {Word(10 + Die(7)), false};
      case 9:
        return {OneIn(2) ? "Квантумово" : "Фуджицууууу", false};
      case 10:  // a refused character in a word short enough
        return {Word(Die(5)) + Pick(kRefusedChars) + Word(Die(4)), false};
      default:
        return {Word(201 + Die(3000)), false};  // longer than any key sequence: pasted
    }
  }

  Number AnyNumber() {
    switch (Die(14)) {
      case 0: case 1: case 2: case 3: case 12: case 13: {
        const int v = Die(8) * 500;  // few prices, so that searches find records
        return {std::to_string(v), v};
      }
      case 4: {
        const int v = std::uniform_int_distribution<int>(-1000, 1000)(rng_);
        return {std::to_string(v), v};
      }
      case 5: {
        const int v = static_cast<int>(rng_());
        return {std::to_string(v), v};
      }
      case 6:
        return Dressed(Die(3) == 0 ? Die(8) * 500 : static_cast<int>(rng_()));
      case 7:
        return Pick(kNumbers);
      case 8: {  // more digits than 32 bits hold
        std::string digits = std::to_string(1 + Die(9));
        digits += std::to_string(rng_()) + std::to_string(rng_());
        return {OneIn(2) ? "-" + digits : digits, std::nullopt};
      }
      case 9: {  // a refused character between digits (a tab at either end would be a blank)
        std::string t = std::to_string(10 + Die(9990));
        t.insert(static_cast<std::size_t>(1 + Die(static_cast<int>(t.size()) - 1)), Pick(kRefusedChars));
        return {t, std::nullopt};
      }
      case 10:
        return {Word(1 + Die(12)), std::nullopt};
      case 11: {  // a long paste: blanks or zeros around a number are still the number
        const int v = Die(8) * 500;
        const std::size_t n = 201 + static_cast<std::size_t>(Die(3000));
        switch (Die(3)) {
          case 0: return {std::string(n, ' ') + std::to_string(v) + std::string(Die(3), '\t'), v};
          case 1: return {"-" + std::string(n, '0') + std::to_string(v), -v};
          default: return {std::string(n, '9'), std::nullopt};
        }
      }
    }
    return {};
  }

  // The number with a sign, leading zeros or blanks (space, tab) around it.
  Number Dressed(int v) {
    std::string t = std::to_string(v);
    if (OneIn(2) && v >= 0) t = "+" + t;
    if (OneIn(2)) t.insert(t[0] == '+' || t[0] == '-' ? 1 : 0, std::string(1 + Die(5), '0'));
    const char* blanks[] = {" ", "\t", "  ", " \t "};
    if (OneIn(2)) t = blanks[Die(4)] + t;
    if (OneIn(2)) t += blanks[Die(4)];
    return {t, v};
  }

  const std::vector<std::string> letters_ = Letters();
  const std::vector<std::string> kStorable = {
      "", " ", "   ", "WD-40", "7200.12", "x y", "№5", "€", "\xC2\xA0" /* no-break space */,
      "«Ы»", "—", "ё", "0", "barracuda", "Квантумов"};
  const std::vector<Number> kNumbers = {
      {"", std::nullopt}, {" ", std::nullopt}, {"\t", std::nullopt}, {" \t  ", std::nullopt},
      {"abc", std::nullopt}, {"12abc", std::nullopt}, {"1.5", std::nullopt}, {"1,5", std::nullopt},
      {"1e3", std::nullopt}, {"0x1F", std::nullopt}, {"1 2", std::nullopt}, {"- 5", std::nullopt},
      {"+-1", std::nullopt}, {"--1", std::nullopt}, {"++1", std::nullopt}, {"+", std::nullopt},
      {"-", std::nullopt}, {"2147483648", std::nullopt}, {"-2147483649", std::nullopt},
      {"١٢", std::nullopt}, {"１２", std::nullopt}, {"²", std::nullopt}, {"пять", std::nullopt},
      {"Квантумово", std::nullopt}, {"5\xF0\x9F\x92\xBE", std::nullopt},
      {std::string("5\0", 2), std::nullopt},
      {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"-0", 0}, {"+0", 0},
      {"007", 7}, {" -000 ", 0}};
  std::mt19937 rng_;
  InputMix mix_;
};

// What the window must show.
struct Model {
  std::deque<Disk> queue;
  int rows = 2;
  bool listed = false;  // Label9 is blank until the first listing
  std::string result = kResultAtStart;
  Name firma{kSeagate.firma, true}, marka{kSeagate.marka, true};
  Number objom{std::to_string(kSeagate.objom), kSeagate.objom};
  Number zena{std::to_string(kSeagate.zena), kSeagate.zena};
  Number key{kDefaultKey, std::stoi(kDefaultKey)};
};

}  // namespace

// One session: the commands, what each must do to the model, and the checks.
class RandomSessionTest::Driver {
 public:
  Driver(RandomSessionTest& test, const SessionPlan& plan) : test_(test), plan_(plan), in_(plan.seed, plan.mix) {}

  void Run() {
    for (int step = 0; step < plan_.commands; ++step) {
      test_.errors_.clear();
      refusal_.clear();
      // The queue stays short so that every listing is cheap: clear comes more often as it grows.
      const int clear_odds = m_.rows > 24 ? 3 : 40;
      const bool megabyte = step == plan_.commands / 3 || step == 2 * plan_.commands / 3;
      if (megabyte && plan_.mix == InputMix::kEveryKind) {
        PasteMegabyte();
      } else if (in_.OneIn(clear_odds)) {
        Clear();
      } else {
        switch (in_.Die(20)) {
          case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: Add(); break;
          case 8: case 9: case 10: case 11: Remove(); break;
          default: Search();
        }
      }
      figures_.refused += !refusal_.empty();
      figures_.most_rows = std::max(figures_.most_rows, m_.rows);
      figures_.longest_queue = std::max(figures_.longest_queue, static_cast<int>(m_.queue.size()));
      {
        SCOPED_TRACE("seed " + std::to_string(plan_.seed) + ", command " + std::to_string(step) + ": " +
                     command_ + ", " + Fields());
        ExpectWindowShowsModel();
      }
      if (test_.HasFailure()) return;
      // Let the window paint now and then, as it would between a user's clicks.
      if (step % 64 == 0) QCoreApplication::processEvents();
    }
  }

  const SessionFigures& figures() const { return figures_; }

 private:
  // Clicks the button, now and then from the keyboard: the focus on it, then Space.
  void Press(TButton* button) {
    command_ = AnsiString(button->Caption);
    if (in_.OneIn(8)) {
      command_ += " (Space)";
      testing_vcl::WidgetOf(button)->setFocus(Qt::TabFocusReason);
      testing_vcl::PressKey(Qt::Key_Space);
    } else {
      Click(button);
    }
  }

  void Add() {
    // A user changes some fields and keeps the others; a refused one is retyped sooner.
    if (in_.OneIn(m_.firma.storable ? 5 : 2)) Type(Form1->Edit1, (m_.firma = in_.MakeName()).text);
    if (in_.OneIn(m_.marka.storable ? 5 : 2)) Type(Form1->Edit2, (m_.marka = in_.MakeName()).text);
    if (in_.OneIn(m_.objom.value ? 5 : 2)) Type(Form1->Edit3, (m_.objom = in_.MakeNumber()).text);
    if (in_.OneIn(m_.zena.value ? 3 : 2)) Type(Form1->Edit4, (m_.zena = in_.MakeNumber()).text);
    Press(Form1->Button1);
    ++m_.rows;  // grows before the fields are read, also when one is refused
    if (!m_.firma.storable) {
      refusal_ = "firma: ";
    } else if (!m_.marka.storable) {
      refusal_ = "marka: ";
    } else if (!m_.objom.value) {
      refusal_ = RefusalOf(m_.objom, Designed("Edit3").accessible_name);
    } else if (!m_.zena.value) {
      refusal_ = RefusalOf(m_.zena, Designed("Edit4").accessible_name);
    } else {
      m_.queue.push_back({m_.firma.text, m_.marka.text, *m_.objom.value, *m_.zena.value});
      m_.listed = true;
      ++figures_.kept;
    }
  }

  void Remove() {
    Press(Form1->Button2);
    if (!m_.queue.empty()) m_.queue.pop_front();
    if (m_.rows > 2) --m_.rows;
    m_.listed = true;
  }

  void Search() {
    if (!m_.queue.empty() && in_.OneIn(3)) {  // a price seen in the grid
      const int price = m_.queue[static_cast<std::size_t>(in_.Die(static_cast<int>(m_.queue.size())))].zena;
      Type(Form1->Edit5, (m_.key = {std::to_string(price), price}).text);
    } else if (in_.OneIn(2)) {
      Type(Form1->Edit5, (m_.key = in_.MakeNumber()).text);
    }
    Press(Form1->Button3);
    if (!m_.key.value) {
      refusal_ = RefusalOf(m_.key, Designed("Edit5").accessible_name);
      return;
    }
    m_.result = kNotFound;
    for (const Disk& d : m_.queue)
      if (d.zena == *m_.key.value) {
        m_.result = d.firma + "|" + d.marka + "|" + std::to_string(d.objom);
        ++figures_.found;
        break;
      }
  }

  void Clear() {
    Press(Form1->Button4);
    m_.queue.clear();
    m_.rows = 2;
    m_.listed = true;
  }

  // A megabyte pasted into one of the fields, then the command that reads it.
  void PasteMegabyte() {
    switch (in_.Die(3)) {
      case 0:
        Type(Form1->Edit1, (m_.firma = in_.MegabyteName()).text);
        Add();
        break;
      case 1:
        Type(Form1->Edit4, (m_.zena = in_.MegabyteNumber()).text);
        Add();
        break;
      default:
        Type(Form1->Edit5, (m_.key = in_.MegabyteNumber()).text);
        Search();
    }
  }

  void ExpectWindowShowsModel() {
    const std::vector<std::string>& shown = test_.errors_.messages();
    ASSERT_EQ(shown.size(), refusal_.empty() ? 0u : 1u) << (shown.empty() ? "" : shown[0]);
    if (!refusal_.empty()) {
      ASSERT_EQ(shown[0].rfind(refusal_, 0), 0u) << shown[0];
    }
    ASSERT_EQ(Held(), m_.queue);
    if (m_.listed) {
      ExpectShows(m_.queue, m_.rows);
    } else {
      ASSERT_EQ(Form1->StringGrid1->RowCount, m_.rows);
      ASSERT_EQ(Listed(), m_.queue);
      ASSERT_EQ(AnsiString(Form1->Label9->Caption), "");
    }
    for (int c = 0; c < TStringGrid::ColCount; ++c)
      ASSERT_EQ(AnsiString(Form1->StringGrid1->Cells[c][0]), kHeadings[c]);
    ASSERT_EQ(ResultText(), m_.result);
    // Nothing typed is lost, refused or not.
    ASSERT_EQ(AnsiString(Form1->Edit1->Text), m_.firma.text);
    ASSERT_EQ(AnsiString(Form1->Edit2->Text), m_.marka.text);
    ASSERT_EQ(AnsiString(Form1->Edit3->Text), m_.objom.text);
    ASSERT_EQ(AnsiString(Form1->Edit4->Text), m_.zena.text);
    ASSERT_EQ(AnsiString(Form1->Edit5->Text), m_.key.text);
  }

  std::string Fields() const {
    const auto shown = [](const std::string& t) { return "[" + testing_vcl::Escaped(t, 40) + "]"; };
    return "fields " + shown(m_.firma.text) + " " + shown(m_.marka.text) + " " + shown(m_.objom.text) + " " +
           shown(m_.zena.text) + " " + shown(m_.key.text);
  }

  RandomSessionTest& test_;
  const SessionPlan plan_;
  Inputs in_;
  Model m_;
  std::string command_;  // the button pressed last
  std::string refusal_;  // how the message of the command's refusal starts; empty: none expected
  SessionFigures figures_;
};

SessionFigures RandomSessionTest::RunSession(const SessionPlan& plan) {
  Driver driver(*this, plan);
  driver.Run();
  return driver.figures();
}
