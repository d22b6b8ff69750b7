#pragma once

#include "console/text/Lines.h"
#include "kit/base/Text.h"

#include "../drawers/Drawers.h"
#include <console/drawers/Drawers.h>
#include "Lines.h"
