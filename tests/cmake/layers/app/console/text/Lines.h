#pragma once

#include "kit/base/Text.h"
