// The yardstick for start-up: a bare Qt program that shows an empty 795×310 window, and ends at
// its first painted frame (quit_at_first_paint.cpp).

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(795, 310);
  window.show();
  return QApplication::exec();
}
