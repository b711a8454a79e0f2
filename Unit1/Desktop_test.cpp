// The window as the desktop sees it: named after the desktop entry the program is installed with,
// and showing the icon installed with it.

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include "Unit1_test_support.h"

namespace {

// DQ_DESKTOP_ENTRY and DQ_ICON: the files desktop/ installs, named by the build.
TEST_F(FormTest, WindowGoesWithTheInstalledEntryAndIcon) {
  const QFileInfo entry(QStringLiteral(DQ_DESKTOP_ENTRY));
  ASSERT_TRUE(entry.exists()) << DQ_DESKTOP_ENTRY;
  EXPECT_EQ(QGuiApplication::desktopFileName() + ".desktop", entry.fileName());

  // The window offers the icon drawn at these sizes, pixel for pixel as the installed SVG draws.
  const QIcon installed(QStringLiteral(DQ_ICON));
  const QIcon shown = testing_vcl::WindowOf(Form1)->windowIcon();
  EXPECT_EQ(shown.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}}));
  for (int size : {16, 32, 48, 64}) {
    SCOPED_TRACE(size);
    const QImage want = installed.pixmap(size).toImage();
    const QImage got = shown.pixmap(size).toImage();
    ASSERT_FALSE(want.isNull()) << "the icon cannot be drawn: is Qt's SVG plugin installed "
                                   "(libqt6svg6 on Debian 12, qt6-svg-plugins on 13)?";
    EXPECT_EQ(got.convertToFormat(QImage::Format_ARGB32), want.convertToFormat(QImage::Format_ARGB32));
  }
}

}  // namespace
