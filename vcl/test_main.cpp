// The main of every test binary: real widgets on Qt's offscreen platform, no display needed.

#include <QApplication>

#include <gtest/gtest.h>

#include "Application.h"
#include "TestPlatform.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // CTest lists the tests in its own environment, not the tests': a listing starts no toolkit.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  testing_vcl::UseOffscreenPlatform();
  QApplication app(argc, argv);
  Application->Initialize();
  return RUN_ALL_TESTS();
}
