#include "kit/ui/ErrorView.h"

namespace kit {

ErrorView::ErrorView(std::string title, std::string subtitle, std::string image)
    : title_(std::move(title))
    , subtitle_(std::move(subtitle))
    , image_(std::move(image))
{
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
