#pragma once

#include "kit/image/Image.h"

#include <memory>
#include <string>

namespace console {

// The pictures the console fetches itself, for the posts it draws: a web
// page's (a post on its own), and the full picture behind a post's
// thumbnail when the thumbnail is smaller than the picture's box. Each is
// fetched and decoded once, off the loop, through the image loader, when
// it is first drawn; its arrival marks the display. A screenful or two are
// kept. Main loop only.
class FetchedPictures {
public:
    static FetchedPictures& shared();

    // The picture at `address`; null while it loads, and when it cannot
    // be had (failed() says which).
    const kit::Image* imageFor(const std::string& address);
    bool failed(const std::string& address) const;
    // Forgets every picture; those loading are cancelled.
    void clear();

    ~FetchedPictures();

private:
    struct State;
    FetchedPictures();
    std::shared_ptr<State> state_;
};

}
