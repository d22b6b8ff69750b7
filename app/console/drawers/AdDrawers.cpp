/*
 * Draws two kinds of ad view as faint ASCII boxes that describe each ad's setup rather than its
 * content, and leaves every other view to the other drawers.
 */
#include "console/drawers/AdDrawers.h"

#include "console/frame/ViewRenderers.h"
#include "kit/ui/AdMobBannerView.h"
#include "kit/ui/JTAdWidget.h"

#include <algorithm>
#include <string>
#include <vector>

namespace console {

namespace {

// "+- Title ---+", the lines between bars, "+-----+", `width` columns wide.
std::vector<TextLine> box(const std::string& title, const std::vector<std::string>& lines, int width)
{
    // Each line comes to inner + 4 columns, which equals width from 12 up; narrower widths still
    // get an 8-column interior.
    const int inner = std::max(width - 4, 8);
    std::vector<TextLine> out;
    std::string top = "+- " + title + " ";
    // Dashes fill the top to inner + 3 before the corner: width 30 and "JumpTap ad" give 14 + 15 +
    // 1 = 30 columns; a long title still keeps one dash.
    top += std::string(static_cast<std::size_t>(std::max(1, inner + 3 - static_cast<int>(top.size()))), '-');
    top += "+";
    out.emplace_back(top, TextAttr::faint());
    for (const auto& text : lines) {
        TextLine line("| ", TextAttr::faint());
        TextLine body(text);
        body = body.clipped(inner);
        line.append(body);
        // The body is padded to inner so the right bar lines up.
        line.append(std::string(static_cast<std::size_t>(std::max(0, inner - body.width())), ' '));
        line.append(" |", TextAttr::faint());
        out.push_back(std::move(line));
    }
    out.emplace_back("+" + std::string(static_cast<std::size_t>(inner + 2), '-') + "+", TextAttr::faint());
    return out;
}

std::optional<std::vector<TextLine>> drawAd(kit::View& view, int width, RenderContext&)
{
    if (auto* widget = dynamic_cast<kit::JTAdWidget*>(&view)) {
        if (widget->ads().empty()) {
            return box("JumpTap ad", { "waiting for its first ad" }, width);
        }
        // The newest ad is shown along with how many have come so far; the interval is truncated
        // to whole seconds.
        const auto& ad = widget->ads().back();
        return box("JumpTap ad", { "publisher " + ad.publisherId + ", site " + ad.site, "ad spot " + ad.adSpot + ", ad "
                + std::to_string(widget->ads().size()) + ", every " + std::to_string(static_cast<int>(widget->refreshInterval())) + " s" },
            width);
    }
    if (auto* banner = dynamic_cast<kit::AdMobBannerView*>(&view)) {
        const auto size = banner->frame().size();
        return box("AdMob banner", { "unit " + banner->adUnitID(), std::to_string(static_cast<int>(size.width)) + " x "
                + std::to_string(static_cast<int>(size.height)) + ", " + std::to_string(banner->requestCount()) + " request(s)" },
            width);
    }
    return std::nullopt;
}

}

void AdDrawers::install()
{
    // The static makes repeated install() calls add the drawer only once.
    static const int id = ViewRenderers::add(drawAd);
    (void)id;
}

}
