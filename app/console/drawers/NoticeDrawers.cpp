/*
 * Draws the views that report a screen's state. A progress overlay becomes a box handed to the
 * context, with an empty drawing returned. An activity label and an error view each become a
 * separate notice drawing. install registers the three functions with ViewRenderers.
 */
#include "console/drawers/NoticeDrawers.h"

#include "console/text/Lines.h"
#include "console/frame/RenderContext.h"
#include "console/frame/ViewRenderers.h"

#include "kit/ui/ActivityLabel.h"
#include "kit/ui/ErrorView.h"
#include "kit/ui/ProgressOverlay.h"

#include <algorithm>

namespace console {

namespace {

std::optional<Drawing> drawProgress(kit::ProgressOverlay& progress, int, RenderContext& context)
{
    std::vector<TextLine> inner;
    // As wide as its text, within reason.
    const int w = std::clamp(std::max(TextLine::columns(progress.text()), TextLine::columns(progress.detailsText())), 12,
        std::min(context.boxWidth(), 40));
    for (auto& l : lines::wrapped(progress.text(), w, TextAttr::strong()))
        inner.push_back(l);
    for (auto& l : lines::wrapped(progress.detailsText(), w))
        inner.push_back(l);
    if (progress.mode() == kit::ProgressOverlay::Mode::Determinate)
        inner.emplace_back(lines::progressBar(progress.progress(), std::max(4, w - 7)));
    if (inner.empty())
        inner.emplace_back("...");
    context.addBox(lines::boxed(inner, w));
    // The overlay lives in the box added above, so the view itself contributes no lines.
    return Drawing {};
}

std::optional<Drawing> drawActivity(kit::ActivityLabel& activity, int, RenderContext& context)
{
    Drawing out;
    out.alone = true;
    out.notice = true;
    out.lines.emplace_back((activity.isAnimating() ? "... " : "") + activity.text(), TextAttr::faint());
    // A bar is added only for a positive progress; zero or negative shows the text alone.
    if (activity.progress() > 0)
        out.lines.emplace_back(lines::progressBar(activity.progress(), std::max(4, std::min(context.lineWidth(), 40) - 7)));
    return out;
}

std::optional<Drawing> drawError(kit::ErrorView& error, int, RenderContext& context)
{
    Drawing out;
    out.alone = true;
    out.notice = true;
    out.lines = lines::wrapped(error.title(), context.lineWidth(), TextAttr::strong());
    // Here the pull that loads it again is r.
    std::string subtitle = error.subtitle();
    // When the view allows a retry, it is handed to the context and its own subtitle is replaced
    // by the key hint.
    if (error.canRetry()) {
        context.offerRetry(std::static_pointer_cast<kit::ErrorView>(error.shared_from_this()));
        subtitle = "r tries again";
    }
    for (auto& l : lines::wrapped(subtitle, context.lineWidth()))
        out.lines.push_back(l);
    return out;
}

}

void NoticeDrawers::install()
{
    ViewRenderers::addFor<kit::ProgressOverlay>(drawProgress);
    ViewRenderers::addFor<kit::ActivityLabel>(drawActivity);
    ViewRenderers::addFor<kit::ErrorView>(drawError);
}

}
