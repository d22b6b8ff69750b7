#pragma once

namespace kit {

// Whether what the window shows changed since the presenter last drew it.
// The kit's setters mark it when a view, row, bar or alert changes what it
// shows; a screen marks it after changing what a view shows behind the
// kit's back (View::setNeedsDisplay). The presenter looks once per pass of
// the main loop and draws once for all the marks made meanwhile. Main loop
// only, like the rest of the kit.
class Display {
public:
    static void setNeeded() { needed_ = true; }
    static bool isNeeded() { return needed_; }
    // For the presenter: answers whether a mark was pending, and clears it.
    static bool take()
    {
        const bool was = needed_;
        needed_ = false;
        return was;
    }

private:
    static inline bool needed_ = false;
};

}
