#pragma once

#include "kit/base/Text.h"
#include <string>

#include <reading/ForumScreen.h>
#include "../reading/ForumScreen.h"
#include "support/FakeTransport.h"
#include "sqlite3.h"
#include CQ_HEADER
