// The PNG icons installed beside the SVG are the SVG: each, drawn again from the SVG by Qt at its
// size, differs from it by no more than another renderer's rounding. They are made by this program too
// (scripts/icons.sh), so that what checks them is what drew them.
//   desktop_icons_test [GTEST OPTIONS]   the test
//   desktop_icons_test --write DIR       draws them into DIR/NxN/apps/ID.png
//   desktop_icons_test --write-window-icon DIR OUT.cpp
//                                        writes the pixels of those the windows show, for the layer

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TestPlatform.h"

namespace {

// The sizes of a list such as "16,24,...".
std::vector<int> SizesIn(const char* list) {
  std::vector<int> sizes;
  for (const QString& size : QString::fromLatin1(list).split(u',')) sizes.push_back(size.toInt());
  return sizes;
}

// DQ_ICON_SVG, DQ_ICON_DIR, DQ_ICON_NAME: the files desktop/ installs; DQ_ICON_SIZES: the sizes
// it installs them at, from desktop/CMakeLists.txt.
std::vector<int> Sizes() { return SizesIn(DQ_ICON_SIZES); }

// The sizes of them the program's windows show, from DQ_WINDOW_ICON_SIZES.
std::vector<int> WindowSizes() { return SizesIn(DQ_WINDOW_ICON_SIZES); }

QString PngPath(const QString& dir, int size) {
  return QStringLiteral("%1/%2x%2/apps/%3.png").arg(dir).arg(size).arg(QStringLiteral(DQ_ICON_NAME));
}

// The SVG as Qt's SVG icon engine draws it at size, in premultiplied ARGB; null when the engine
// is missing.
QImage DrawSvg(int size) {
  const QIcon svg(QStringLiteral(DQ_ICON_SVG));
  const QImage image = svg.pixmap(size).toImage();
  if (image.size() != QSize(size, size)) return {};
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

constexpr char kNoSvgPlugin[] =
    "the SVG cannot be drawn: is Qt's SVG plugin installed (libqt6svg6 on Debian 12, qt6-svg-plugins on 13)?";

// The pixels of a, premultiplied, that differ from b by more than the rounding of another
// renderer: one whose channel lies outside the range of that channel over the pixel's 3x3
// neighbourhood in b, widened by tolerance on each side. An antialiased edge drawn a fraction of a
// pixel elsewhere stays inside that range; a changed colour or a moved or missing shape does not.
struct Difference {
  int pixels = 0;  // how many lie outside
  int worst = 0;   // by how far the farthest lies outside its range
};

Difference Outside(const QImage& a, const QImage& b, int tolerance) {
  Difference d;
  const int n = a.width();
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const QRgb pixel = a.pixel(x, y);
      bool outside = false;
      for (int shift : {0, 8, 16, 24}) {
        int lo = 255, hi = 0;
        for (int yy = std::max(0, y - 1); yy <= std::min(n - 1, y + 1); ++yy) {
          for (int xx = std::max(0, x - 1); xx <= std::min(n - 1, x + 1); ++xx) {
            const int v = int((b.pixel(xx, yy) >> shift) & 0xff);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
          }
        }
        const int v = int((pixel >> shift) & 0xff);
        const int off = std::max({lo - v, v - hi, 0});
        d.worst = std::max(d.worst, off);
        outside = outside || off > tolerance;
      }
      d.pixels += outside;
    }
  }
  return d;
}

class IconTest : public ::testing::TestWithParam<int> {};

TEST_P(IconTest, PngIsTheSvgDrawnAtItsSize) {
  const int size = GetParam();
  const QString path = PngPath(QStringLiteral(DQ_ICON_DIR), size);
  QImage png(path);
  ASSERT_FALSE(png.isNull()) << path.toStdString() << " is missing or not an image";
  ASSERT_EQ(png.size(), QSize(size, size)) << path.toStdString();
  EXPECT_TRUE(png.hasAlphaChannel()) << path.toStdString() << ": an icon keeps its transparent corners";
  const QImage svg = DrawSvg(size);
  ASSERT_FALSE(svg.isNull()) << kNoSvgPlugin;
  png.convertTo(QImage::Format_ARGB32_Premultiplied);
  // Qt 6.8 rounds the antialiasing of the case's corners otherwise than 6.4, which drew the PNGs:
  // by up to 94 of 255 at 256x256, yet each pixel within 2 of its neighbourhood's range.
  const struct {
    const QImage& from;
    const QImage& to;
    const char* which;
  } ways[] = {{png, svg, "the PNG"}, {svg, png, "the SVG"}};
  for (const auto& way : ways) {
    const Difference d = Outside(way.from, way.to, 4);
    EXPECT_EQ(d.pixels, 0) << path.toStdString() << " is not the SVG drawn at " << size << "x" << size
                           << ": " << d.pixels << " pixels of " << way.which << " lie outside the other's, by up to "
                           << d.worst << "; run scripts/icons.sh";
  }
}

INSTANTIATE_TEST_SUITE_P(Hicolor, IconTest, ::testing::ValuesIn(Sizes()),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "x" + std::to_string(info.param);
                         });

// Every PNG in the folder is installed: none is drawn at a size the install leaves out.
TEST(IconFolder, HoldsTheInstalledSizesOnly) {
  QStringList want;
  for (int size : Sizes()) want << QStringLiteral("%1x%1").arg(size);
  QStringList have = QDir(QStringLiteral(DQ_ICON_DIR)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  std::sort(want.begin(), want.end());
  std::sort(have.begin(), have.end());
  EXPECT_EQ(have.join(u' ').toStdString(), want.join(u' ').toStdString());
}

// The window icon's sizes, as arrays of premultiplied pixels in C++ for vcl/internal/WindowIcon.h,
// read from the PNGs in dir.
int WritePixels(const QString& dir, const char* out_path) {
  std::FILE* out = std::fopen(out_path, "w");
  if (out == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", out_path);
    return 1;
  }
  std::fprintf(out, "// Made by scripts/icons.sh from desktop/icons/NxN/apps/%s.png: do not edit.\n", DQ_ICON_NAME);
  std::fprintf(out, "#include \"WindowIcon.h\"\n\nnamespace {\n");
  const std::vector<int> sizes = WindowSizes();
  for (int size : sizes) {
    const QImage image = QImage(PngPath(dir, size)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.size() != QSize(size, size)) {
      std::fprintf(stderr, "%s is missing or not %dx%d\n", qPrintable(PngPath(dir, size)), size, size);
      return 1;
    }
    std::fprintf(out, "const std::uint32_t k%d[] = {", size);
    for (int y = 0; y < size; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < size; ++x) std::fprintf(out, "%s0x%08x,", (y * size + x) % 8 == 0 ? "\n    " : "", line[x]);
    }
    std::fprintf(out, "\n};\n");
  }
  std::fprintf(out, "}  // namespace\n\nconst WindowIconImage kWindowIcon[] = {");
  for (int size : sizes) std::fprintf(out, "{%d, k%d}, ", size, size);
  std::fprintf(out, "};\nconst int kWindowIconCount = %zu;\n", sizes.size());
  return std::fclose(out) == 0 ? 0 : 1;
}

int Write(const QString& dir) {
  for (int size : Sizes()) {
    const QImage image = DrawSvg(size);
    if (image.isNull()) {
      std::fprintf(stderr, "%s\n", kNoSvgPlugin);
      return 1;
    }
    const QString path = PngPath(dir, size);
    if (!QDir().mkpath(QFileInfo(path).path()) || !image.save(path, "png", 0)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
    std::printf("%s\n", qPrintable(path));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // CTest lists the tests in its own environment, not the tests': a listing starts no toolkit.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  testing_vcl::UseOffscreenPlatform();
  QGuiApplication app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--write") == 0) return Write(QString::fromLocal8Bit(argv[2]));
  if (argc == 4 && std::strcmp(argv[1], "--write-window-icon") == 0)
    return WritePixels(QString::fromLocal8Bit(argv[2]), argv[3]);
  return RUN_ALL_TESTS();
}
