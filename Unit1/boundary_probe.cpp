// A form's unit that reaches for the layer's insides, one way for each DQ_PROBE_* (none: it
// reaches for nothing, and compiles and links). The Unit1.boundary tests build it with Unit1's own
// flags and hold that each way fails to build, with the compiler's or the linker's reason.

#include "Unit1.h"

#if defined(DQ_PROBE_internal_path)
// An internal header by its path in the layer.
#include "internal/CellStore.h"
#elif defined(DQ_PROBE_internal_dir)
// An internal header by its name, as the layer's own files include it.
#include "native.h"
#elif defined(DQ_PROBE_defines_access)
// The layer's old way to the toolkit's objects, defined here: it is no friend of the control's.
namespace vcl::internal {
struct Access {
  static const void* native(const TControl& control) { return control.native_.get(); }
};
}  // namespace vcl::internal
const void* probe() { return vcl::internal::Access::native(*Form1->Edit1); }
#elif defined(DQ_PROBE_defines_native_of)
// The one friend that reaches them, defined a second time.
vcl::internal::ControlNative& vcl::internal::NativeOf(const TControl& control) { return *control.native_; }
#elif defined(DQ_PROBE_tab_order)
// The layout's own setters.
void probe() { Form1->Edit1->SetTabOrder(0); }
#elif defined(DQ_PROBE_design_text)
void probe() {
  TControl& edit = *Form1->Edit1;
  edit.SetDesignText("text");
}
#endif

// Pulls in the form, and with it the layer's controls.
int main() { return Form1 != nullptr && Form1->Edit1->Left() > 0; }
