#pragma once
// Everything a form's unit uses of the layer.

#include "Classes.h"
#include "Controls.h"
#include "Forms.h"
#include "Layout.h"
#include "Application.h"
#include "Grids.h"
#include "StdCtrls.h"
#include "SysUtils.h"
