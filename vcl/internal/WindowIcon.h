#pragma once
// Inside the layer only: the program's icon as its windows show it.

#include <QIcon>

// The PNG icons installed from desktop/icons at the sizes a window offers (16 to 64 pixels),
// compiled into the program; drawn from the SVG by scripts/icons.sh, so that neither the build nor
// start-up needs Qt's SVG plugin.
QIcon WindowIcon();
