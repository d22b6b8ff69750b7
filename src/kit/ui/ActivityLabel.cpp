/*
 * Gives the loading label its default localised text and its debug description. The description
 * quotes the text and names the style. It adds " progress=" with the value run through
 * formatNumber only when progress is above zero, so a label at 0 shows no progress.
 */
#include "kit/ui/ActivityLabel.h"

#include "kit/base/Localization.h"

namespace kit {

namespace {

const char* styleName(ActivityLabel::Style s)
{
    using S = ActivityLabel::Style;
    switch (s) {
    case S::White: return "white";
    case S::Gray: return "gray";
    case S::Blue: return "blue";
    case S::WhiteBox: return "whiteBox";
    case S::BlackBox: return "blackBox";
    case S::WhiteBezel: return "whiteBezel";
    case S::BlackBezel: return "blackBezel";
    case S::BlackThinBezel: return "blackThinBezel";
    case S::WhiteBanner: return "whiteBanner";
    case S::BlackBanner: return "blackBanner";
    }
    return "";
}

}

ActivityLabel::ActivityLabel(Style style)
    : ActivityLabel(style, localized("Loading..."))
{
}

ActivityLabel::ActivityLabel(Style style, std::string text)
    : style_(style)
    , text_(std::move(text))
{
}

std::string ActivityLabel::describeDetails() const
{
    std::string s = "\"" + text_ + "\" " + styleName(style_);
    if (progress_ > 0) s += " progress=" + formatNumber(progress_);
    return s;
}

}
