#pragma once

#include "kit/image/Image.h"

#include <memory>
#include <string>

namespace console {

// The pictures of web pages drawn in the terminal (a post on its own):
// each fetched and decoded once, off the loop, through the image loader,
// when a page first shows it; its arrival marks the display. A screenful
// or two are kept. Main loop only.
class PagePictures {
public:
    static PagePictures& shared();

    // The picture at `address`; null while it loads, and when it cannot
    // be had (failed() says which).
    const kit::Image* imageFor(const std::string& address);
    bool failed(const std::string& address) const;
    // Forgets every picture; those loading are cancelled.
    void clear();

    ~PagePictures();

private:
    struct State;
    PagePictures();
    std::shared_ptr<State> state_;
};

}
