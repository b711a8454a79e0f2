// The real program holding DQ_RECORDS records: ochered filled directly, the grid's RowCount set and
// the queue listed once, as that many add clicks would leave it; then one add click, its handler
// called as the button calls it, and the window shown and painted once (quit_at_first_paint.cpp).
// Built once with none, once with a million. Prints the resident memory at rest after the click,
// in kB; its peak, the click's included, is what /usr/bin/time reports.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "Unit1.h"

namespace {

// VmRSS of this process, in kB.
long resident_kb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

}  // namespace

int main() {
  Application->Initialize();
  Application->CreateForm(Form1);
  if (Form1 == nullptr) return 1;
  vint r{};
  std::strcpy(r.firma, "seagate");
  std::strcpy(r.marka, "barracuda");
  for (std::int32_t i = 0; i < DQ_RECORDS; ++i) {
    r.objom = 40 + i % 4000;
    r.zena = i;
    ochered.push(r);
  }
  Form1->StringGrid1->RowCount = DQ_RECORDS + 2;
  show(ochered);
  Form1->Button1Click(Form1->Button1);
  const long rest = resident_kb();
  Application->Run();
  std::printf("%ld\n", rest);
  return 0;
}
