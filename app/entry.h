#pragma once
// The program's entry.

#include <new>

#include "Application.h"

// Starts the toolkit, creates MainForm and runs the message loop until it closes. When creating
// MainForm fails, the loop never runs. An exception that escapes these steps is shown once: an
// Exception with its message, running out of memory with the message the layer gives it, and
// any other exception as an Exception with the empty message. Returns the exit code, always 0.
template <class TMainForm>
int WinMain(TMainForm*& MainForm) {
  try {
    try {
      Application->Initialize();
      Application->CreateForm(MainForm);
      Application->Run();
    } catch (const Exception&) {
      throw;
    } catch (const std::bad_alloc&) {
      throw;
    } catch (...) {
      throw Exception("");
    }
  } catch (...) {
    Application->HandleException(Application);
  }
  return 0;
}
