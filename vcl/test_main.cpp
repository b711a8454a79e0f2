// The main of every test binary: real widgets on Qt's offscreen platform, no display needed.

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Forms.h"

int main(int argc, char** argv) {
  // Set here, not by CTest: test discovery runs the binary without CTest's environment.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    std::string dir = (std::filesystem::temp_directory_path() / "dq-test-XXXXXX").string();
    if (mkdtemp(dir.data()) != nullptr) setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  Application->Initialize();
  return RUN_ALL_TESTS();
}
