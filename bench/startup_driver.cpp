// The real program as app/main.cpp starts it, WinMain(Form1), ending at its first painted frame
// (quit_at_first_paint.cpp).

#include "Unit1.h"
#include "entry.h"

int main() { return WinMain(Form1); }
