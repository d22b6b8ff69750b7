#pragma once

#include "kit/ui/Display.h"
#include "kit/ui/View.h"

#include <string>

namespace kit {

// A spinner with a line of text, used as a table's loading view.
class ActivityLabel : public View {
public:
    enum class Style { White, Gray, Blue, WhiteBox, BlackBox, WhiteBezel, BlackBezel, BlackThinBezel, WhiteBanner, BlackBanner };

    // The text defaults to the localised "Loading...".
    explicit ActivityLabel(Style style = Style::Gray);
    ActivityLabel(Style style, std::string text);

    Style style() const { return style_; }
    const std::string& text() const { return text_; }
    void setText(std::string t)
    {
        if (t == text_) return;
        text_ = std::move(t);
        Display::setNeeded();
    }
    bool isAnimating() const { return animating_; }
    void setAnimating(bool on)
    {
        if (on == animating_) return;
        animating_ = on;
        Display::setNeeded();
    }
    // Shown as a bar below the text when above 0, up to 1.
    double progress() const { return progress_; }
    void setProgress(double p)
    {
        if (p == progress_) return;
        progress_ = p;
        Display::setNeeded();
    }

    std::string typeName() const override { return "ActivityLabel"; }

protected:
    std::string describeDetails() const override;

private:
    Style style_;
    std::string text_;
    bool animating_ = true;
    double progress_ = 0;
};

}
