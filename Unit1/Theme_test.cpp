// The window under the desktop's colour theme: its background and every text on it come from the
// theme's palette, so that captions, the edits' text, the grid's headings and cells and the error
// box read under light and dark themes alike. Measured on the rendered pixels: the colour of the
// text's ink against the colour of what it is drawn on, as WCAG relates them (at least 4.5:1).

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Contrast.h"
#include "Unit1_test_support.h"

namespace {

using testing_vcl::WidgetOf;
using testing_vcl::WindowOf;

constexpr double kLeast = 4.5;  // WCAG's least contrast for text of this size

// A text's colours in the pixels of area: what it is drawn on (the commonest colour there) and its
// ink (the pixel that stands out from that the most; the edges of glyphs are blends of the two).
struct Ink {
  QRgb paper = 0, ink = 0;
  double ratio = 1;
};

Ink InkIn(const QImage& shot, QRect area) {
  const qreal dpr = shot.devicePixelRatio();
  area = QRect((QPointF(area.topLeft()) * dpr).toPoint(), (QSizeF(area.size()) * dpr).toSize()) & shot.rect();
  std::map<QRgb, int> seen;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++seen[shot.pixel(x, y) | 0xFF000000];
  Ink found;
  if (seen.empty()) return found;
  found.paper = std::max_element(seen.begin(), seen.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  found.ink = found.paper;
  for (const auto& [colour, count] : seen) {
    const double ratio = Contrast(colour, found.paper);
    if (ratio > found.ratio) found = {found.paper, colour, ratio};
  }
  return found;
}

std::string Hex(QRgb c) { return QColor(c).name().toStdString(); }

// One text on the screen: what it is, and where its pixels are in the window or box.
struct Text {
  std::string what;
  QRect area;
};

// Where a push button draws its caption: centred in its contents.
QRect CaptionOf(QPushButton* b) {
  QStyleOptionButton option;
  option.initFrom(b);
  option.text = b->text();
  const QRect contents = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
  const QSize text = b->fontMetrics().size(Qt::TextShowMnemonic, b->text());
  return QStyle::alignedRect(b->layoutDirection(), Qt::AlignCenter, text, contents).adjusted(-1, -1, 1, 1);
}

QRect ContentsOf(QLineEdit* e) {
  QStyleOptionFrame option;
  option.initFrom(e);
  option.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e);
  return e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e);
}

// Every text the form shows with a caption or text in it, in window coordinates: labels, buttons,
// edits, the grid's headings and the cells of its first row. Cells and headings are taken inside
// the grid lines.
std::vector<Text> TextsOfForm() {
  QWidget* window = WindowOf(Form1);
  std::vector<Text> texts;
  for (const TControlLayout<TForm1>& row : TForm1::Layout.Controls) {
    std::visit(
        [&](auto member) {
          QWidget* w = WidgetOf(Form1->*member);
          if (auto* l = qobject_cast<QLabel*>(w)) {
            if (!l->text().trimmed().isEmpty()) texts.push_back({"label «" + l->text().toStdString() + "»", l->geometry()});
          } else if (auto* b = qobject_cast<QPushButton*>(w)) {
            texts.push_back({"button «" + b->text().toStdString() + "»", CaptionOf(b).translated(b->pos())});
          } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (!e->text().isEmpty()) texts.push_back({"edit «" + e->text().toStdString() + "»", ContentsOf(e).translated(e->pos())});
          } else if (auto* view = qobject_cast<QTableView*>(w)) {
            QHeaderView* header = view->horizontalHeader();
            for (int c = 0; c < header->count(); ++c) {
              const QRect section(header->sectionViewportPosition(c), 0, header->sectionSize(c), header->height());
              texts.push_back({"heading «" + header->model()->headerData(c, Qt::Horizontal).toString().toStdString() + "»",
                               section.adjusted(2, 2, -2, -2).translated(header->viewport()->mapTo(window, QPoint()))});
            }
            for (int c = 0; c < view->model()->columnCount(); ++c) {
              const QModelIndex cell = view->model()->index(0, c);
              if (cell.data().toString().isEmpty()) continue;
              texts.push_back({"cell «" + cell.data().toString().toStdString() + "»",
                               view->visualRect(cell).adjusted(2, 2, -2, -2).translated(
                                   view->viewport()->mapTo(window, QPoint()))});
            }
          }
        },
        row.Control);
  }
  return texts;
}

// A palette as the desktop hands it over: one colour for each of the 21 roles Qt 6.4 has, in the
// order of QPalette::ColorRole (WindowText, Button, Light, Midlight, Dark, Mid, Text, BrightText,
// ButtonText, Base, Window, Shadow, Highlight, HighlightedText, Link, LinkVisited, AlternateBase,
// NoRole, ToolTipBase, ToolTipText, PlaceholderText), the same in every colour group.
QPalette PaletteOf(const std::array<const char*, QPalette::PlaceholderText + 1>& colours) {
  QPalette p;
  for (int role = 0; role <= QPalette::PlaceholderText; ++role)
    if (role != QPalette::NoRole) p.setColor(QPalette::ColorRole(role), QColor(QString::fromLatin1(colours[role])));
  return p;
}

// A palette as qt6ct hands over one of its colour schemes: the active, disabled and inactive
// colours of each role.
QPalette PaletteOf(const std::array<const char*, QPalette::PlaceholderText + 1>& active,
                   const std::array<const char*, QPalette::PlaceholderText + 1>& disabled,
                   const std::array<const char*, QPalette::PlaceholderText + 1>& inactive) {
  QPalette p;
  for (auto [group, colours] : {std::pair{QPalette::Active, &active}, std::pair{QPalette::Disabled, &disabled},
                                std::pair{QPalette::Inactive, &inactive}})
    for (int role = 0; role <= QPalette::PlaceholderText; ++role)
      if (role != QPalette::NoRole)
        p.setColor(group, QPalette::ColorRole(role), QColor(QString::fromLatin1((*colours)[role])));  // #aarrggbb
  return p;
}

struct Theme {
  const char* name;
  QPalette (*palette)();
  friend void PrintTo(const Theme& t, std::ostream* os) { *os << t.name; }
};

const Theme kThemes[] = {
    // What Fusion gives on a desktop with no theme of its own.
    {"light", [] { return QApplication::style()->standardPalette(); }},
    // QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark, as Qt 6.4 reads it (qt6-gtk-platformtheme).
    {"gtk3_adwaita_dark",
     [] {
       return PaletteOf({"#f0f0f0", "#323232", "#4b4b4b", "#2a2a2a", "#212121", "#262626", "#f0f0f0",
                         "#4b4b4b", "#f0f0f0", "#242424", "#323232", "#191919", "#308cc6", "#f0f0f0",
                         "#308cc6", "#ff00ff", "#2b2b2b", "#000000", "#ffffdc", "#000000", "#f0f0f0"});
     }},
    // qt6ct's colour scheme darker.conf: button faces lighter than the window, a light shadow.
    {"qt6ct_darker",
     [] {
       return PaletteOf({"#ffffff", "#424245", "#979797", "#5e5c5b", "#302f2e", "#4a4947", "#ffffff",
                         "#ffffff", "#ffffff", "#3d3d3d", "#222020", "#e7e4e0", "#12608a", "#f9f9f9",
                         "#0986d3", "#a70b06", "#5c5b5a", "#ffffff", "#3f3f36", "#ffffff", "#80ffffff"});
     }},
    // qt6ct's colour scheme airy.conf: a light window, light grey buttons and fields; its disabled
    // buttons are dark.
    {"qt6ct_airy",
     [] {
       return PaletteOf({"#ff000000", "#ffdcdcdc", "#ffdcdcdc", "#ff5e5c5b", "#ff646464", "#ffe1e1e1", "#ff000000",
                         "#ff0a0a0a", "#ff0a0a0a", "#ffc8c8c8", "#ffffffff", "#ffe7e4e0", "#ff0986d3", "#ff0a0a0a",
                         "#ff0986d3", "#ffa70b06", "#ff5c5b5a", "#ffffffff", "#ff646464", "#ff050505", "#80000000"},
                        {"#ffffffff", "#ff424245", "#ffdcdcdc", "#ff5e5c5b", "#ff646464", "#ffe1e1e1", "#ff808080",
                         "#ffffffff", "#ff808080", "#ff969696", "#ffc8c8c8", "#ffe7e4e0", "#ff0986d3", "#ff808080",
                         "#ff0986d3", "#ffa70b06", "#ff5c5b5a", "#ffffffff", "#ff646464", "#ffffffff", "#80000000"},
                        {"#ff323232", "#ffb4b4b4", "#ffdcdcdc", "#ff5e5c5b", "#ff646464", "#ffe1e1e1", "#ff323232",
                         "#ff323232", "#ff323232", "#ff969696", "#ffc8c8c8", "#ffe7e4e0", "#ff0986d3", "#ff323232",
                         "#ff0986d3", "#ffa70b06", "#ff5c5b5a", "#ffffffff", "#ff646464", "#ff323232", "#80000000"});
     }},
    // Each background with its own text colour, and no text colour readable on another pair's
    // background: a text drawn in the colour of another pair shows up at once.
    {"crossed_pairs",
     [] {
       QPalette p = QApplication::style()->standardPalette();
       p.setColor(QPalette::Window, QColor(0x20, 0x20, 0x60));      // dark blue
       p.setColor(QPalette::WindowText, QColor(0xF0, 0xF0, 0xA0));  // light yellow
       p.setColor(QPalette::Button, QColor(0xF0, 0xF0, 0xA0));
       p.setColor(QPalette::ButtonText, QColor(0x20, 0x20, 0x60));
       p.setColor(QPalette::Base, QColor(0x60, 0x10, 0x10));        // dark red
       p.setColor(QPalette::Text, QColor(0xA0, 0xF0, 0xF0));        // light cyan
       return p;
     }},
};

class ThemeTest : public FormTest, public ::testing::WithParamInterface<Theme> {
 protected:
  // The theme is the application's before the form is made, as a desktop's is.
  void SetUp() override {
    saved_ = QApplication::palette();
    QApplication::setPalette(GetParam().palette());
    FormTest::SetUp();
  }
  void TearDown() override {
    FormTest::TearDown();
    QApplication::setPalette(saved_);
  }

  // Every text of texts on shot reads at kLeast or more. The least figure is printed for the record.
  void ExpectReadable(const QImage& shot, const std::vector<Text>& texts) {
    Ink least;
    least.ratio = 1e9;
    std::string least_what;
    for (const Text& t : texts) {
      const Ink ink = InkIn(shot, t.area);
      EXPECT_GE(ink.ratio, kLeast) << GetParam().name << ": " << t.what << " is " << Hex(ink.ink) << " on "
                                   << Hex(ink.paper);
      if (ink.ratio < least.ratio) {
        least = ink;
        least_what = t.what;
      }
    }
    std::cout << GetParam().name << ": " << texts.size() << " texts, the least contrast "
              << std::round(least.ratio * 100) / 100 << ":1, " << least_what << " (" << Hex(least.ink) << " on "
              << Hex(least.paper) << ")\n";
  }

  QPalette saved_;
};

TEST_P(ThemeTest, WindowIsTheThemesButtonFace) {
  const QImage shot = WindowOf(Form1)->grab().toImage();
  EXPECT_EQ(Hex(InkIn(shot, BlankPart(200, 40)).paper), Hex(GetParam().palette().color(QPalette::Button).rgb()));
}

TEST_P(ThemeTest, EveryTextOnTheFormReads) {
  Add("Сигейт", "barracuda", "80", "4000");  // a row of cells
  Search("4000");                            // and the result labels as a search writes them
  ASSERT_EQ(ResultText(), "Сигейт|barracuda|80");
  QCoreApplication::processEvents();
  const std::vector<Text> texts = TextsOfForm();
  // Every label with a caption, every button and edit, and the grid's 4 headings and 4 cells.
  std::size_t designed = 4 + 4;
  for (const ControlRow& row : Controls())
    designed += row.text && QString::fromStdString(*row.text).trimmed().size() > 0;
  ASSERT_EQ(texts.size(), designed);
  ExpectReadable(WindowOf(Form1)->grab().toImage(), texts);

  testing_vcl::Click(Form1->Button4);  // the status line's "ochered pusta"
  QCoreApplication::processEvents();
  ASSERT_EQ(AnsiString(Form1->Label9->Caption), "ochered pusta");
  ExpectReadable(WindowOf(Form1)->grab().toImage(), {{"status line", WidgetOf(Form1->Label9)->geometry()}});
}

TEST_P(ThemeTest, ErrorBoxReads) {
  Add("seagate", "barracuda", "abc", "4000");
  ASSERT_EQ(errors_.messages().size(), 1u);
  // The box the application object shows for that error, looked at while it is open.
  bool seen = false;
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      seen = true;
      auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      auto* ok = qobject_cast<QPushButton*>(box->button(QMessageBox::Ok));
      EXPECT_NE(text, nullptr);
      EXPECT_NE(ok, nullptr);
      if (text != nullptr && ok != nullptr)
        ExpectReadable(box->grab().toImage(), {{"error box text", text->geometry()},
                                               {"error box button", CaptionOf(ok).translated(ok->mapTo(box, QPoint()))}});
    }
    if (modal != nullptr) modal->close();
  });
  Exception e(errors_.messages()[0]);
  Application->ShowException(&e);
  EXPECT_TRUE(seen);
}

// A desktop whose theme changes while the program runs: the form follows it.
TEST_P(ThemeTest, FollowsAThemeChangedWhileItRuns) {
  const Theme& other = std::string(GetParam().name) == "light" ? kThemes[1] : kThemes[0];
  QApplication::setPalette(other.palette());
  QCoreApplication::processEvents();
  const QImage shot = WindowOf(Form1)->grab().toImage();
  EXPECT_EQ(Hex(InkIn(shot, BlankPart(200, 40)).paper), Hex(other.palette().color(QPalette::Button).rgb()));
  for (const Text& t : TextsOfForm()) {
    const Ink ink = InkIn(shot, t.area);
    EXPECT_GE(ink.ratio, kLeast) << "after the change to " << other.name << ": " << t.what << " is " << Hex(ink.ink)
                                 << " on " << Hex(ink.paper);
  }
}

// ---- The focus, as seen on the pixels ----
//
// A focus indicator is what the focus changes near a control's edge: the pixels within `band` of
// the edge of area, or one pixel outside it, that differ between the window drawn with the focus
// and without it. It must stand out at least 3:1 (WCAG 2.1's least contrast for the parts of a
// control) from every pixel that touches it and is not part of it, both as drawn with the focus.
constexpr double kLeastForFocus = 3.0;

struct Indicator {
  int pixels = 0;
  double least = 1e9;
  QRgb ring = 0, around = 0;  // the colours of the least contrast
};

// `without` is compared at area moved by `shift`: another cell, drawn alike but without the focus.
// With `on_area`, only the pixels of area count as touching it: what it is drawn on.
Indicator IndicatorIn(const QImage& with, const QImage& without, QRect area, int band, int outside = 1,
                      QPoint shift = {}, bool on_area = false) {
  const qreal dpr = with.devicePixelRatio();
  auto device = [&](const QRect& r) {
    return QRect((QPointF(r.topLeft()) * dpr).toPoint(), (QSizeF(r.size()) * dpr).toSize());
  };
  const QRect grown = device(area.adjusted(-outside, -outside, outside, outside)) & with.rect();
  const QRect core = device(area.adjusted(band, band, -band, -band));
  const QPoint moved = (QPointF(shift) * dpr).toPoint();
  auto in_ring = [&](QPoint p) {
    return grown.contains(p) && !core.contains(p) && (with.pixel(p) | 0xFF000000) != (without.pixel(p + moved) | 0xFF000000);
  };
  Indicator found;
  for (int y = grown.top(); y <= grown.bottom(); ++y)
    for (int x = grown.left(); x <= grown.right(); ++x) {
      const QPoint p(x, y);
      if (!in_ring(p)) continue;
      ++found.pixels;
      for (QPoint q : {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)}) {
        if (!with.rect().contains(q) || in_ring(q) || (on_area && !grown.contains(q))) continue;
        const double ratio = Contrast(with.pixel(p), with.pixel(q));
        if (ratio < found.least) found = {found.pixels, ratio, with.pixel(p), with.pixel(q)};
      }
    }
  return found;
}

QImage Shot() {
  QCoreApplication::processEvents();
  return WindowOf(Form1)->grab().toImage();
}

void Focus(TControl* c) {
  WidgetOf(c)->setFocus(Qt::OtherFocusReason);
  QCoreApplication::processEvents();
  ASSERT_EQ(testing_vcl::FocusWidget(), WidgetOf(c));
}

TEST_P(ThemeTest, FocusOfEveryButtonAndFieldStandsOut) {
  Indicator least;
  std::string least_what;
  for (const ControlRow& row : Controls()) {
    TControl* c = row.control();
    if (dynamic_cast<TButton*>(c) == nullptr && dynamic_cast<TEdit*>(c) == nullptr) continue;
    SCOPED_TRACE(row.name);
    Focus(c);
    const QImage with = Shot();
    Focus(Form1->StringGrid1);
    const QImage without = Shot();
    const QRect area = WidgetOf(c)->geometry();
    const Indicator ring = IndicatorIn(with, without, area, 2);
    // All round the control.
    EXPECT_GE(ring.pixels, 2 * (area.width() + area.height())) << row.name;
    EXPECT_GE(ring.least, kLeastForFocus) << GetParam().name << ": " << row.name << "'s focus " << Hex(ring.ring)
                                          << " next to " << Hex(ring.around);
    if (ring.least < least.least) {
      least = ring;
      least_what = row.name;
    }
  }
  std::cout << GetParam().name << ": focus of buttons and fields, the least contrast "
            << std::round(least.least * 100) / 100 << ":1, " << least_what << " (" << Hex(least.ring) << " next to "
            << Hex(least.around) << ")\n";
}

// The grid's current cell, in a selection of two cells that read alike: with the focus it stands
// out from the other; without, the two look the same, and otherwise than with the focus.
// The grid's first record, its firma clicked and then its marka with Shift: both selected, marka
// the current cell.
struct Clicked {
  QTableView* view;
  QModelIndex first, second;  // firma, marka
};
Clicked ClickFirmaThenShiftClickMarka() {
  auto* view = qobject_cast<QTableView*>(WidgetOf(Form1->StringGrid1));
  const QModelIndex first = view->model()->index(0, 0), second = view->model()->index(0, 1);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(first).center());
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, view->visualRect(second).center());
  return {view, first, second};
}

TEST_P(ThemeTest, GridsFocusShowsAndItsLossToo) {
  Add("WD", "WD", "250", "2500");
  const auto [view, first, second] = ClickFirmaThenShiftClickMarka();
  ASSERT_EQ(view->currentIndex(), second);
  ASSERT_TRUE(view->selectionModel()->isSelected(first));
  ASSERT_EQ(testing_vcl::FocusWidget(), view);
  QWidget* window = WindowOf(Form1);
  const QPoint origin = view->viewport()->mapTo(window, QPoint());
  const QRect current = view->visualRect(second).translated(origin);
  const QPoint to_other = view->visualRect(first).topLeft() - view->visualRect(second).topLeft();

  const QImage focused = Shot();
  const Indicator ring = IndicatorIn(focused, focused, current, 3, 0, to_other);
  EXPECT_GE(ring.pixels, 2 * (current.width() + current.height()) - 16);
  EXPECT_GE(ring.least, kLeastForFocus) << GetParam().name << ": the current cell's focus " << Hex(ring.ring)
                                        << " next to " << Hex(ring.around);
  std::cout << GetParam().name << ": the grid's current cell, the least contrast "
            << std::round(ring.least * 100) / 100 << ":1 (" << Hex(ring.ring) << " next to " << Hex(ring.around)
            << ")\n";

  Focus(Form1->Button1);
  const QImage unfocused = Shot();
  EXPECT_EQ(IndicatorIn(unfocused, unfocused, current, 40, 0, to_other).pixels, 0)
      << "the current cell still stands out without the focus";
  // The selected cells read otherwise once the grid has lost the focus.
  const Ink was = InkIn(focused, current.adjusted(4, 4, -4, -4)), is = InkIn(unfocused, current.adjusted(4, 4, -4, -4));
  EXPECT_NE(Hex(was.paper), Hex(is.paper)) << "a selected cell looks the same with the focus and without";
  EXPECT_GE(is.ratio, kLeast) << "the selected cell's text without the focus";
  std::cout << GetParam().name << ": a selected cell is " << Hex(was.paper) << " with the focus, " << Hex(is.paper)
            << " without\n";
}

// A selection in the grid without the focus: each selected cell stands out from the cell below
// it, which reads alike but is not selected, by a frame all round it, at least 3:1 against the
// cell it is drawn on. (It lies at the cell's edge, next to the grid lines and headings.)
TEST_P(ThemeTest, GridsSelectionShowsWithoutTheFocus) {
  Add("WD", "WD", "250", "2500");
  Add("WD", "WD", "250", "2500");
  const auto [view, first, second] = ClickFirmaThenShiftClickMarka();
  ASSERT_TRUE(view->selectionModel()->isSelected(first));
  ASSERT_TRUE(view->selectionModel()->isSelected(second));
  ASSERT_FALSE(view->selectionModel()->isSelected(view->model()->index(1, 0)));
  Focus(Form1->Button1);
  const QImage shot = Shot();
  const QPoint origin = view->viewport()->mapTo(WindowOf(Form1), QPoint());
  Indicator least;
  for (const QModelIndex& cell : {first, second}) {
    const QRect area = view->visualRect(cell).translated(origin);
    const QPoint to_below = view->visualRect(cell.siblingAtRow(1)).topLeft() - view->visualRect(cell).topLeft();
    const Indicator frame = IndicatorIn(shot, shot, area, 3, 0, to_below, true);
    EXPECT_GE(frame.pixels, 2 * (area.width() + area.height())) << "column " << cell.column() + 1;
    EXPECT_GE(frame.least, kLeastForFocus) << GetParam().name << ": a selected cell without the focus, framed "
                                           << Hex(frame.ring) << " next to " << Hex(frame.around);
    if (frame.least < least.least) least = frame;
  }
  std::cout << GetParam().name << ": a selection without the focus, the least contrast "
            << std::round(least.least * 100) / 100 << ":1 (" << Hex(least.ring) << " next to " << Hex(least.around)
            << ")\n";
}

// A selection in the focused grid: a selected cell that is not the current one stands out from the
// cell below it, which reads alike but is not selected, at least 3:1 between the same pixels in
// the two, over at least as many pixels as an outline of the cell takes: its fill, where the
// theme's selection colour is that far from the cell's, or else an edge.
TEST_P(ThemeTest, GridsSelectionShowsWithTheFocus) {
  Add("WD", "WD", "250", "2500");
  Add("WD", "WD", "250", "2500");
  const auto [view, first, second] = ClickFirmaThenShiftClickMarka();
  ASSERT_EQ(view->currentIndex(), second);
  ASSERT_TRUE(view->selectionModel()->isSelected(first));
  ASSERT_EQ(testing_vcl::FocusWidget(), view);
  const QImage shot = Shot();
  const qreal dpr = shot.devicePixelRatio();
  const QPoint origin = view->viewport()->mapTo(WindowOf(Form1), QPoint());
  const QRect logical = view->visualRect(first).translated(origin);
  const QRect area((QPointF(logical.topLeft()) * dpr).toPoint(), (QSizeF(logical.size()) * dpr).toSize());
  const QPoint to_below = ((QPointF(view->visualRect(first.siblingAtRow(1)).topLeft() - view->visualRect(first).topLeft())) * dpr).toPoint();
  int standing_out = 0;
  double most = 1;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const double ratio = Contrast(shot.pixel(x, y), shot.pixel(QPoint(x, y) + to_below));
      standing_out += ratio >= kLeastForFocus;
      most = std::max(most, ratio);
    }
  const Ink fill = InkIn(shot, logical.adjusted(4, 4, -4, -4)), unselected = InkIn(shot, logical.adjusted(4, 4, -4, -4).translated(to_below / dpr));
  const int outline = 2 * (area.width() + area.height());
  EXPECT_GE(standing_out, outline) << GetParam().name << ": a selected cell, " << Hex(fill.paper) << " on "
                                   << Hex(unselected.paper) << ", stands out 3:1 in " << standing_out << " pixels";
  std::cout << GetParam().name << ": a selection with the focus, " << standing_out << " pixels at 3:1 or more (an outline is "
            << outline << "); its fill " << Hex(fill.paper) << " against " << Hex(unselected.paper) << " "
            << std::round(Contrast(fill.paper, unselected.paper) * 100) / 100 << ":1, at most "
            << std::round(most * 100) / 100 << ":1\n";
}

// The corner above the fixed column looks like the headings beside it, with a line between them.
TEST_P(ThemeTest, GridsCornerIsAHeading) {
  auto* view = qobject_cast<QTableView*>(WidgetOf(Form1->StringGrid1));
  QWidget* window = WindowOf(Form1);
  QHeaderView* header = view->horizontalHeader();
  const QPoint at = header->mapTo(window, QPoint());
  const QRect firma(at.x() + 2, at.y() + 2, header->sectionSize(0) - 4, header->height() - 4);
  const QRect corner(view->mapTo(window, QPoint(view->frameWidth(), view->frameWidth())),
                     QSize(view->verticalHeader()->width(), header->height()));
  const QImage shot = Shot();
  const QRgb heading = InkIn(shot, firma).paper, face = InkIn(shot, corner.adjusted(2, 2, -2, -2)).paper;
  EXPECT_EQ(Hex(face), Hex(heading)) << "the corner is not drawn as a heading";
  // Down the middle of the two, a column of pixels where they meet that is neither.
  bool line = false;
  for (int x = corner.right() - 2; x <= corner.right() + 2 && !line; ++x) {
    line = true;
    for (int y = corner.top() + 4; y <= corner.bottom() - 4 && line; ++y)
      line = Hex(shot.pixel(x, y)) != Hex(heading);
  }
  EXPECT_TRUE(line) << "no line between the corner and the heading " << Hex(heading);
}

INSTANTIATE_TEST_SUITE_P(Palettes, ThemeTest, ::testing::ValuesIn(kThemes),
                         [](const ::testing::TestParamInfo<Theme>& info) { return info.param.name; });

}  // namespace
