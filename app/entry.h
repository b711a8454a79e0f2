#pragma once
// The program's entry.

#include "Forms.h"

// Starts the toolkit, creates MainForm and runs the message loop until it closes. An exception
// that escapes these steps is shown once. Returns the exit code, always 0.
template <class TMainForm>
int WinMain(TMainForm*& MainForm) {
  try {
    Application->Initialize();
    Application->CreateForm(MainForm);
    Application->Run();
  } catch (...) {
    Application->HandleException(Application);
  }
  return 0;
}
