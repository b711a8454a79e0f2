// The main of every test binary: real widgets on Qt's offscreen platform, no display needed.

#include <QApplication>

#include <gtest/gtest.h>

#include "Application.h"
#include "TestPlatform.h"

int main(int argc, char** argv) {
  testing_vcl::UseOffscreenPlatform();
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  Application->Initialize();
  return RUN_ALL_TESTS();
}
