/*
 * Implements the thumbnail button: its URL is the normal-state image, and an empty URL clears that
 * image.
 */
#include "kit/ui/ThumbView.h"

namespace kit {

ThumbView::ThumbView(Rect frame)
    : Button(frame)
{
}

void ThumbView::setThumbURL(std::string url)
{
    if (url == thumbURL()) return;
    setImage(url.empty() ? std::nullopt : std::optional<std::string>(std::move(url)), ControlState::Normal);
}

}
