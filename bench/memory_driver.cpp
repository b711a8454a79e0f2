// The real program holding DQ_RECORDS records: ochered filled directly, the grid's RowCount set and
// the queue listed once, as that many add clicks would leave it; then the window is shown and
// painted once (quit_at_first_paint.cpp). Built once with none, once with a million, and peak
// memory compared.

#include <cstdint>
#include <cstring>

#include "Unit1.h"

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
  Application->Run();
  return 0;
}
