#pragma once
// For test binaries that start the toolkit themselves: where it draws. Needs no Qt header.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace testing_vcl {

// Qt's offscreen platform, and a private runtime directory for it that goes at exit, unless the
// environment names its own: for a test binary started by hand. CTest gives its tests both
// (cmake/TestEnvironment.cmake). Call before the application object is made.
inline void UseOffscreenPlatform() {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    static std::string dir = (std::filesystem::temp_directory_path() / "dq-test-XXXXXX").string();
    if (mkdtemp(dir.data()) != nullptr) {
      setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
      std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
      });
    }
  }
}

}  // namespace testing_vcl
