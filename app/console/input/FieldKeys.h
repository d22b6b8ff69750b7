#pragma once

#include "console/input/ModeKeys.h"

namespace console {

// The keys of a marked field (Tab marks one; Esc leaves a text marked):
// changing or pressing it, stepping through a choice, letting go.
class FieldKeys : public ModeKeys {
public:
    using ModeKeys::ModeKeys;

    bool run(KeyCommand command, const KeyEvent& event) override;
    Labels labels(const KeyTable::Row& row) const override;
};

}
