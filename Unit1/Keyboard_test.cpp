// The keys that press a button: each press runs the command once, a key held down runs it once,
// and Return or Enter typed into a field or the grid presses nothing, since no button is the
// window's default.

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <iostream>
#include <string>

#include "Unit1_test_support.h"

namespace {

using testing_vcl::WidgetOf;

struct Key {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  QString text;
  friend void PrintTo(const Key& k, std::ostream* os) { *os << k.name; }
};

const Key kSpace{"space", Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")};
const Key kReturn{"return", Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
const Key kKeypadEnter{"keypad_enter", Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r")};

// One key going down, repeats more presses as the keyboard sends them while it is held, then up.
void Hold(QWidget* w, const Key& k, int repeats) {
  QKeyEvent down(QEvent::KeyPress, k.key, k.modifiers, k.text);
  QApplication::sendEvent(w, &down);
  for (int i = 0; i < repeats; ++i) {
    QKeyEvent again(QEvent::KeyPress, k.key, k.modifiers, k.text, true);
    QApplication::sendEvent(w, &again);
    QKeyEvent up_again(QEvent::KeyRelease, k.key, k.modifiers, k.text, true);
    QApplication::sendEvent(w, &up_again);
  }
  QKeyEvent up(QEvent::KeyRelease, k.key, k.modifiers, k.text);
  QApplication::sendEvent(w, &up);
}

class ButtonKeyTest : public FormTest, public ::testing::WithParamInterface<Key> {};

TEST_P(ButtonKeyTest, EachPressRunsTheCommandOnceAndAHeldKeyOnce) {
  const Key& k = GetParam();
  QWidget* add = WidgetOf(Form1->Button1);
  add->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(testing_vcl::FocusWidget(), add);
  for (int i = 0; i < 3; ++i) QTest::keyClick(add, k.key, k.modifiers);
  const std::size_t after_presses = Held().size();
  Hold(add, k, 5);
  const std::size_t after_hold = Held().size();
  std::cout << k.name << ": 3 presses added " << after_presses << " records; held with 5 repeats, "
            << after_hold - after_presses << "\n";
  EXPECT_EQ(after_presses, 3u);
  EXPECT_EQ(after_hold, 4u);
  EXPECT_TRUE(errors_.messages().empty());
}

// Return and Enter in every field, and in the grid, run no command.
class FieldKeyTest : public FormTest, public ::testing::WithParamInterface<Key> {};

TEST_P(FieldKeyTest, ReturnInAFieldOrTheGridPressesNothing) {
  const Key& k = GetParam();
  Add(kWd);
  testing_vcl::Type(Form1->Edit5, "2500");  // a search would change the result labels
  for (TControl* c : std::initializer_list<TControl*>{Form1->Edit1, Form1->Edit2, Form1->Edit3, Form1->Edit4,
                                                     Form1->Edit5, Form1->StringGrid1}) {
    WidgetOf(c)->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(testing_vcl::FocusWidget(), WidgetOf(c));
    QTest::keyClick(WidgetOf(c), k.key, k.modifiers);
    Hold(WidgetOf(c), k, 3);
  }
  EXPECT_EQ(Held(), std::deque<Disk>{kWd});
  EXPECT_EQ(ResultText(), kResultAtStart);
  EXPECT_TRUE(testing_vcl::WindowOf(Form1)->isVisible());
  EXPECT_TRUE(errors_.messages().empty());
}

std::string NameOf(const ::testing::TestParamInfo<Key>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Keys, ButtonKeyTest, ::testing::Values(kSpace, kReturn, kKeypadEnter), NameOf);
INSTANTIATE_TEST_SUITE_P(Keys, FieldKeyTest, ::testing::Values(kReturn, kKeypadEnter), NameOf);

}  // namespace
