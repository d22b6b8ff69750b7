#pragma once

#include "console/input/ModeKeys.h"

namespace console {

// The keys of a page of text without rows (a web page, a post on its own):
// besides moving about, handing it to the browser.
class PageKeys : public ModeKeys {
public:
    using ModeKeys::ModeKeys;

    bool run(KeyCommand command, const KeyEvent& event) override;
    Labels labels(const KeyTable::Row& row) const override;
};

}
