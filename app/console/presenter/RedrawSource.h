#pragma once

#include "kit/base/RunLoop.h"

#include <functional>

namespace console {

class Frame;
class Presenter;

// Draws the screen on change, not by polling: in each pass of the main
// loop where the kit marked the window (kit::Display) or the console asked
// for it (a new status line, say), the window is drawn once and painted.
// Between changes the loop sleeps.
class RedrawSource : public kit::PollSource {
public:
    RedrawSource(Presenter& presenter, std::function<void(const Frame&)> paint);
    ~RedrawSource() override;
    RedrawSource(const RedrawSource&) = delete;
    RedrawSource& operator=(const RedrawSource&) = delete;

    // Joins the main loop, after the sources already there: the keys read
    // in a pass are painted in that pass.
    void start();
    void stop();
    // Something only the console shows changed.
    void setNeedsPaint() { paintWanted_ = true; }
    // Paints now if anything changed.
    void paintIfNeeded();

    void collect(std::vector<pollfd>& fds, double& timeoutSeconds) override;
    void dispatch(std::span<const pollfd> fds) override;

private:
    Presenter& presenter_;
    std::function<void(const Frame&)> paint_;
    bool started_ = false;
    bool paintWanted_ = true;
    int paintedRender_ = -1;
};

}
