#pragma once

namespace cq {

class PageTabStrip;

// The list screen above which a page strip sits: it loads the page the user
// chose (1-based).
class PageTabStripDelegate {
public:
    virtual ~PageTabStripDelegate() = default;
    virtual void pageChanged(PageTabStrip& strip, int page) = 0;
};

}
