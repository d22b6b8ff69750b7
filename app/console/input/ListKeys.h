#pragma once

#include "console/input/ModeKeys.h"

namespace console {

// The keys of a list of rows: opening, swiping, a post on its own, pulling
// to refresh.
class ListKeys : public ModeKeys {
public:
    using ModeKeys::ModeKeys;

    bool run(KeyCommand command, const KeyEvent& event) override;
    Labels labels(const KeyTable::Row& row) const override;
};

}
