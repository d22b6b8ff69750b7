#pragma once

namespace console {

// The drawers of what a screen says about its state: a progress overlay (a
// box on top), an activity label ("... Loading") and an error view, each
// before the content beside it.
class NoticeDrawers {
public:
    static void install();
};

}
