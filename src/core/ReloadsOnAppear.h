#pragma once

namespace cq {

// A screen that can be told to load again the next time it is shown. The
// forum shell marks its messages and subscriptions tabs this way when their
// badge changes while the user looks at another tab.
class ReloadsOnAppear {
public:
    virtual ~ReloadsOnAppear() = default;
    virtual bool reloadOnAppear() const = 0;
    virtual void setReloadOnAppear(bool on) = 0;
};

}
