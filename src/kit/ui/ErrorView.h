#pragma once

#include "kit/ui/Display.h"
#include "kit/ui/View.h"

#include <functional>
#include <string>

namespace kit {

// The toolkit's message over an empty or failed list: a picture, a title
// and a subtitle, centred.
class ErrorView : public View {
public:
    ErrorView(std::string title, std::string subtitle, std::string image = {});

    const std::string& title() const { return title_; }
    void setTitle(std::string title)
    {
        if (title == title_) return;
        title_ = std::move(title);
        Display::setNeeded();
    }
    const std::string& subtitle() const { return subtitle_; }
    void setSubtitle(std::string subtitle)
    {
        if (subtitle == subtitle_) return;
        subtitle_ = std::move(subtitle);
        Display::setNeeded();
    }
    // An image name or "bundle://" URL; empty for none.
    const std::string& image() const { return image_; }
    void setImage(std::string image) { image_ = std::move(image); }

    // What loads the failed list again when the user asks to (a pull, or
    // the view tapped); empty when nothing can be tried again.
    bool canRetry() const { return static_cast<bool>(retry_); }
    void setRetry(std::function<void()> retry) { retry_ = std::move(retry); }
    // Runs the retry action once; false when there is none.
    bool retry();

    std::string typeName() const override { return "ErrorView"; }

protected:
    std::string describeDetails() const override;

private:
    std::string title_;
    std::string subtitle_;
    std::string image_;
    std::function<void()> retry_;
};

}
