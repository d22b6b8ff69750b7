#pragma once

#include <functional>
#include <memory>

namespace kit {
class ErrorView;
class ViewController;
}

namespace cq {

// What a screen shows when its first load failed and it has nothing else:
// a line saying the page could not be loaded, and a way to load it again
// (a pull, which the view's retry stands for on screens without one). On a
// table screen it is the table's error overlay; on another screen it
// covers the screen's view.
class LoadFailedNotice {
public:
    // Shows the notice on the screen, or updates the one it shows.
    void show(kit::ViewController& screen, std::function<void()> retry);
    // The load goes again: the notice says so until it ends.
    void showLoading();
    void hide();
    bool shown() const;

private:
    std::weak_ptr<kit::ViewController> screen_;
    std::shared_ptr<kit::ErrorView> view_;
};

}
