// The window as the desktop sees it: named after the desktop entry the program is installed with,
// and showing the icon installed with it.

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include "Unit1_test_support.h"

namespace {

// DQ_DESKTOP_ENTRY and DQ_ICON_DIR: the desktop entry and the PNG icons desktop/ installs, named
// by the build.
TEST_F(FormTest, WindowGoesWithTheInstalledEntryAndIcon) {
  const QFileInfo entry(QStringLiteral(DQ_DESKTOP_ENTRY));
  ASSERT_TRUE(entry.exists()) << DQ_DESKTOP_ENTRY;
  EXPECT_EQ(QGuiApplication::desktopFileName() + ".desktop", entry.fileName());

  // The window offers the installed icon at these sizes, pixel for pixel (desktop/Icons_test.cpp
  // holds the PNGs to the SVG).
  const QIcon shown = testing_vcl::WindowOf(Form1)->windowIcon();
  EXPECT_EQ(shown.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}}));
  for (int size : {16, 32, 48, 64}) {
    SCOPED_TRACE(size);
    const QString png =
        QStringLiteral("%1/%2x%2/apps/io.github.diskqueue.png").arg(QStringLiteral(DQ_ICON_DIR)).arg(size);
    const QImage want(png);
    ASSERT_FALSE(want.isNull()) << png.toStdString();
    const QImage got = shown.pixmap(size).toImage();
    EXPECT_EQ(got.convertToFormat(QImage::Format_ARGB32), want.convertToFormat(QImage::Format_ARGB32));
  }
}

}  // namespace
