#pragma once
// Inside the layer only: what the toolkit says, as the program passes it on.

#include <QtGlobal>

namespace vcl::internal {

// From now on, passes what the toolkit says on to the message handler in place now, but for the
// notes that tell the program's user nothing (see Application.cpp); until ToolkitStarted, also holds
// back the notes Qt gives when no window system answers, which the program's own message says
// better: should the start fail, they are dropped with it. The program installs it as it starts
// the toolkit.
void InstallMessageFilter();

// The toolkit has started: passes on what was held back, in the order it came, and goes on
// filtering without holding anything back.
void ToolkitStarted();

}  // namespace vcl::internal
