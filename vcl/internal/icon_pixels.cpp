// Build tool: draws the program's SVG icon at the sizes its windows offer, as C++ arrays of
// pixels for WindowIcon.h. Drawn at build time, the icon costs the program's start-up nothing:
// drawing the SVG there would load Qt's SVG plugin.
//   icon_pixels SVG OUT.cpp

#include <QGuiApplication>
#include <QIcon>
#include <QImage>

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: icon_pixels SVG OUT.cpp\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const QIcon icon(QString::fromLocal8Bit(argv[1]));
  std::ofstream out(argv[2]);
  out << "// Made by icon_pixels from " << argv[1] << ".\n#include \"WindowIcon.h\"\n\nnamespace {\n";
  const int sizes[] = {16, 32, 48, 64};
  for (int size : sizes) {
    // As the SVG icon engine draws it for a window, so that both give the same pixels.
    const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.size() != QSize(size, size)) {
      std::fprintf(stderr,
                   "icon_pixels: cannot draw %s at %dx%d; is Qt's SVG plugin installed "
                   "(libqt6svg6 on Debian 12, qt6-svg-plugins on 13)?\n",
                   argv[1], size, size);
      return 1;
    }
    out << "const std::uint32_t k" << size << "[] = {";
    char word[16];
    for (int y = 0; y < size; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < size; ++x) {
        std::snprintf(word, sizeof word, "0x%08x,", line[x]);
        out << ((y * size + x) % 8 == 0 ? "\n    " : "") << word;
      }
    }
    out << "\n};\n";
  }
  out << "}  // namespace\n\nconst WindowIconImage kWindowIcon[] = {";
  for (int size : sizes) out << "{" << size << ", k" << size << "}, ";
  out << "};\nconst int kWindowIconCount = " << std::size(sizes) << ";\n";
  out.close();
  return out ? 0 : 1;
}
