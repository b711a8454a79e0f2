#pragma once
// The main form on the offscreen platform, and a plain model of what it must show.

#include <QAccessible>
#include <QRect>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "Testing.h"
#include "Unit1.h"

struct Disk {
  std::string firma, marka;
  int objom, zena;
  bool operator==(const Disk&) const = default;
  friend void PrintTo(const Disk& d, std::ostream* os) {
    *os << '{' << d.firma << ", " << d.marka << ", " << d.objom << ", " << d.zena << '}';
  }
};

// Records the tests type; the first is what the fields hold when the window opens.
inline const Disk kSeagate{"seagate", "barracuda", 80, 4000};
inline const Disk kWd{"WD", "Caviar", 250, 2500};
inline const Disk kHitachi{"Хитачи", "Деск", 500, -100};
// The price the search field holds when the window opens.
inline const std::string kDefaultKey = "700";

// The grid's heading row, column by column.
inline const char* const kHeadings[] = {"", "firma", "marka", "objom", "zena"};
// The three result labels before the first search, as ResultText gives them.
inline const std::string kResultAtStart = "результат| поиска|по цене";
// The three result labels after a search that found nothing.
inline const std::string kNotFound = "net|takogo|vinta";

// Every control of the window as it opens: where it stands, what it shows, and how assistive
// technology reads it. In the order the form makes them. Read from Form1.layout.tsv, the one copy
// of the designed layout on the test side; row i is compared with the control the layout's row i
// makes.
struct ControlRow {
  std::string name;
  std::function<TControl*()> control;  // null past the layout's last row
  const char* qt_class;                // the Qt class behind it
  int left, top, width, height;        // a label takes its caption's size, within a few pixels of this
  int font_pixels;                     // its font's size
  int tab_order;                       // its place in the Tab chain; below zero: not in it
  std::optional<std::string> text;     // its caption or text; none for the grid
  QAccessible::Role role;
  std::string accessible_name;
  std::function<TLabel*()> label;  // the label that names it, if any
};
const std::vector<ControlRow>& Controls();
// The control of Controls() named name ("Button5"); throws if there is none.
const ControlRow& Designed(std::string_view name);

// A width x height part of the window's client area, clear of every designed control by a few
// pixels: where only the form's background is drawn.
QRect BlankPart(int width, int height);

// The window as designed: its place and size frame and all, and its title.
struct DesignedWindow {
  int left, top, width, height;
  std::string caption;
};
const DesignedWindow& Window();

// A fresh Form1 over an empty queue for every test, shown so that focus and Tab work.
class FormTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Types into the four record fields and clicks "добавить".
  void Add(const std::string& firma, const std::string& marka, const std::string& objom,
           const std::string& zena);
  void Add(const Disk& d) { Add(d.firma, d.marka, std::to_string(d.objom), std::to_string(d.zena)); }
  // Types the price into the search field and clicks "поиск".
  void Search(const std::string& zena);

  // The records the grid lists, front to back, until its first blank row.
  static std::deque<Disk> Listed();
  // The grid lists exactly queue, rows below are blank, the row count is rows, and the status line
  // tells whether the queue is empty.
  static void ExpectShows(const std::deque<Disk>& queue, int rows);
  // The records ochered holds, front to back; ochered is left as it was.
  static std::deque<Disk> Held();
  static std::string ResultText();  // the three result labels, joined by "|"

  testing_vcl::ShownErrors errors_;
};
