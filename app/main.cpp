/*
 * Runs WinMain on the global Form1, passed by reference so creation can set it.
 */
#include "Unit1.h"
#include "entry.h"

int main() { return WinMain(Form1); }
