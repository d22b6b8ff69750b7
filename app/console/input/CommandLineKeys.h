#pragma once

#include "console/input/ModeKeys.h"

namespace console {

// The command line under ":" (and "u", "L"): a text of its own, which Enter
// runs as a line-mode command.
class CommandLineKeys : public ModeKeys {
public:
    using ModeKeys::ModeKeys;

    bool run(KeyCommand command, const KeyEvent& event) override;
    Labels labels(const KeyTable::Row& row) const override;
};

}
