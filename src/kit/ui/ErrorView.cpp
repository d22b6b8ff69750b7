/*
 * Runs an error view's one-shot retry action and builds its debug description from the title,
 * subtitle and image name.
 */
#include "kit/ui/ErrorView.h"

namespace kit {

ErrorView::ErrorView(std::string title, std::string subtitle, std::string image)
    : title_(std::move(title))
    , subtitle_(std::move(subtitle))
    , image_(std::move(image))
{
}

bool ErrorView::retry()
{
    // Taken out first: the action may replace or release this view.
    auto action = std::move(retry_);
    // A moved-from std::function is left in an unspecified state, so it is emptied here; the
    // action then runs at most once and canRetry answers false.
    retry_ = nullptr;
    if (!action) {
        return false;
    }
    action();
    return true;
}

std::string ErrorView::describeDetails() const
{
    std::string out = View::describeDetails();
    auto add = [&out](const std::string& text) { out += (out.empty() ? "" : " ") + text; };
    add("\"" + title_ + "\"");
    if (!subtitle_.empty()) {
        add("\"" + subtitle_ + "\"");
    }
    if (!image_.empty()) {
        add("image=" + image_);
    }
    return out;
}

}
