#pragma once

#include "console/text/TextLine.h"

#include "kit/image/Image.h"

#include <cstddef>
#include <memory>
#include <string>

namespace console {

// The pictures the console fetches itself, for the posts it draws: a web
// page's (a post on its own), an attachment's, and the full picture behind a
// post's thumbnail when the thumbnail is smaller than the picture's box.
// Each is decoded off the loop, through the image loader, at the size its
// box shows it, and asked for only when the box is on screen or near it: a
// box that waits carries want() on its lines, which the presenter asks for
// the lines that show (Presenter::showLines). Its arrival marks the display.
// They are kept up to a budget of bytes, the least recently drawn leaving
// first; none that the frame draws or asks for, and none is fetched again
// while it is kept. One that failed is asked for again when its box comes
// back on screen a while later, or at once when the user refreshes. Main
// loop only.
class FetchedPictures {
public:
    static FetchedPictures& shared();

    // The picture at `address` where it has come, for drawing in this frame
    // (as sharp as `box` asks or not: want() says whether to ask again); null
    // while it has not, and when it cannot be had (failed() says which).
    const kit::Image* imageFor(const std::string& address, kit::ImageBox box = {});
    bool failed(const std::string& address) const;
    // Whether it is being fetched.
    bool loading(const std::string& address) const;
    // What a box carries while its picture is not there as sharp as `box`
    // asks: asking fetches it, once. Null when there is nothing to ask (it
    // has come, is coming or cannot be had).
    std::shared_ptr<const LineWant> want(const std::string& address, kit::ImageBox box);
    // Fetches the picture for `box` unless it is kept as sharp or coming.
    void ask(const std::string& address, kit::ImageBox box);

    // The user asked for the screen afresh: the pictures that failed are
    // asked for again as their boxes show.
    void retryFailed();

    // A new frame: what it draws and asks for is kept, whatever the budget.
    void startFrame();
    // What the kept pictures take, and how many are kept or coming.
    std::size_t byteCount() const;
    std::size_t count() const;
    // Forgets every picture; those loading are cancelled.
    void clear();

    ~FetchedPictures();

private:
    struct State;
    FetchedPictures();
    std::shared_ptr<State> state_;
};

}
