#pragma once
// For test binaries that start the toolkit themselves: where it draws. Needs no Qt header.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testing_vcl {

// Qt's offscreen platform, and a private runtime directory for it, unless the environment names
// its own. Set by the binary, not by CTest: test discovery runs it without CTest's environment.
// Call before the application object is made.
inline void UseOffscreenPlatform() {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    std::string dir = (std::filesystem::temp_directory_path() / "dq-test-XXXXXX").string();
    if (mkdtemp(dir.data()) != nullptr) setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
}

}  // namespace testing_vcl
