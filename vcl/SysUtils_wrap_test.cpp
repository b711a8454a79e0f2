// How a refused number's message reads in a message box, laid out in a real font.

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <gtest/gtest.h>

#include <string>

#include "SysUtils.h"

namespace {

// The message of a refused number, wrapped at any width as a message box wraps it (at word
// boundaries), never puts a sign on another line than the word before it: "+ или -." reads as
// one phrase, and a "-." alone at the start of a line looks like a stray dash.
TEST(StrToInt, RefusalNeverWrapsASignAwayFromItsWord) {
  std::string message;
  try {
    (void)StrToInt("abc");
  } catch (const Exception& e) {
    message = e.Message;
  }
  const QString text = QString::fromStdString(message);
  ASSERT_TRUE(text.contains(QStringLiteral("или"))) << message;
  QFont font(QStringLiteral("Liberation Sans"));
  for (int pixels : {11, 13, 16}) {
    font.setPixelSize(pixels);
    for (int width = 60; width <= 1000; ++width) {
      QTextLayout layout(text, font);
      QTextOption option;
      option.setWrapMode(QTextOption::WordWrap);
      layout.setTextOption(option);
      layout.beginLayout();
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) line.setLineWidth(width);
      layout.endLayout();
      auto line_of = [&](qsizetype at) { return layout.lineForTextPosition(static_cast<int>(at)).lineNumber(); };
      const qsizetype plus = text.indexOf(u'+'), minus = text.lastIndexOf(u'-');
      const qsizetype sign_word = text.lastIndexOf(QStringLiteral("знак"), plus);
      const qsizetype or_word = text.lastIndexOf(QStringLiteral("или"), minus);
      ASSERT_GE(sign_word, 0);
      ASSERT_GE(or_word, 0);
      EXPECT_EQ(line_of(plus), line_of(sign_word)) << pixels << " px font, " << width << " px wide: «+» leaves «знак»";
      EXPECT_EQ(line_of(minus), line_of(or_word)) << pixels << " px font, " << width << " px wide: «-» leaves «или»";
      if (HasFailure()) return;
    }
  }
}

}  // namespace
