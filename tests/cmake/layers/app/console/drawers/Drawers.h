#pragma once

#include "console/text/TextLine.h"
