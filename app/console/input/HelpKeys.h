#pragma once

#include "console/input/ModeKeys.h"

namespace console {

// The help screen (?), read as a pager.
class HelpKeys : public ModeKeys {
public:
    using ModeKeys::ModeKeys;

    bool run(KeyCommand command, const KeyEvent& event) override;
    Labels labels(const KeyTable::Row& row) const override;

    // The keys that scroll the help, as the key line spells them ("j/k
    // Space/b g/G"), `between` the pairs.
    static std::string scrollKeys(const char* between);
};

}
