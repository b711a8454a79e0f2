#pragma once
// For tests: real input events on the layer's controls, and a record of the errors the
// application would have shown in a message box.

#include <QRect>
#include <QString>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "Application.h"

class QFont;
class QImage;
class QWidget;

// GoogleTest prints a QString as readable text.
void PrintTo(const QString& s, std::ostream* os);

namespace testing_vcl {

QWidget* WidgetOf(const TControl* control);
QWidget* WindowOf(const TForm* form);

// A left click in the middle of the button, as the mouse gives it.
void Click(const TButton* button);
// Replaces the edit's text by typing: select all, then one key event per character (Cyrillic too).
// Control characters that a keyboard cannot type are pasted in with the rest.
void Type(const TEdit* edit, std::string_view utf8);
// Presses key on the widget that has the focus.
void PressKey(int qt_key);
// The widget that has the keyboard focus, or null.
QWidget* FocusWidget();

// Where text drawn from (0, 0) in font, left and top aligned, puts ink at dpr device pixels per
// pixel, in device pixels; measured on the pixels, so that no font metric can hide an overhang.
// Empty when the text draws nothing.
QRect InkOf(const QFont& font, const QString& text, qreal dpr);
// The bounding box of the pixels of image (32-bit ARGB, premultiplied or not) that are not
// transparent.
QRect InkIn(const QImage& image);
// A rectangle as a message shows it: "WxH at (X, Y)".
std::string Shown(const QRect& r);
// Whether the label is the size of the ink its caption draws: the label draws all of that ink,
// nothing of it cut off, and has at most two pixels to spare right of it and at most four tenths
// of its font's pixel size below it (room for a descender the caption may not have).
testing::AssertionResult FitsItsInk(const TLabel* label);

// Runs f once, when the event loop runs ms milliseconds from now; destroyed with its scope, so it
// never fires in a later test.
class OnLoop {
 public:
  explicit OnLoop(std::function<void()> f, int ms = 0);
  OnLoop(const OnLoop&) = delete;
  OnLoop& operator=(const OnLoop&) = delete;

 private:
  QTimer timer_;
};

// Ends the event loop should it still run ms milliseconds from now, so that a test that waits for
// something that never comes fails instead of hanging. Destroyed with its scope.
class Watchdog {
 public:
  explicit Watchdog(int ms);
  // Whether it had to end the loop.
  bool fired() const { return fired_; }

 private:
  bool fired_ = false;
  OnLoop timer_;
};

// While it lives, what HandleException reports is recorded here instead of shown in a box.
class ShownErrors {
 public:
  ShownErrors();
  ~ShownErrors();
  ShownErrors(const ShownErrors&) = delete;
  ShownErrors& operator=(const ShownErrors&) = delete;

  const std::vector<std::string>& messages() const { return messages_; }
  void clear() { messages_.clear(); }

 private:
  std::vector<std::string> messages_;
  TExceptionEvent previous_;
};

}  // namespace testing_vcl
