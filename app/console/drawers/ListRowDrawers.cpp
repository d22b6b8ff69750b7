/*
 * Draws three kinds of list rows as plain text lines: thread summaries, news entries, and thread
 * titles with a vote badge. Each draw function reads the cell's labels through `shown`, wraps them
 * to the row width and returns a Drawing. The thread and news rows share previewLines, which caps
 * a summary at kPreviewLines lines. install registers each function with ViewRenderers for its
 * cell type, and the function-local statics make each registration run only on the first call.
 */
#include "console/drawers/ListRowDrawers.h"

#include "console/text/Lines.h"
#include "console/frame/RenderContext.h"
#include "console/frame/ViewRenderers.h"

#include "community/NewsSectionTableItemCell.h"
#include "rows/ThreadSummaryTableItemCell.h"
#include "rows/VigiloThreadTitleDiggItemCell.h"
#include "rows/VigiloDiggView.h"

#include <algorithm>
#include <string>
#include <vector>

namespace console {

namespace {

// The most lines a summary preview may take; previewLines cuts the wrapped summary to this count.
constexpr std::size_t kPreviewLines = 2;

std::string shown(const std::shared_ptr<kit::Label>& label)
{
    // A null or hidden label reads as empty text, so callers test for an empty string instead of
    // checking the label.
    return label && !label->isHidden() ? label->text() : std::string();
}

std::vector<TextLine> previewLines(const std::string& text, int w)
{
    auto preview = lines::wrapped(text, w, TextAttr::faint());
    // Example: five wrapped lines keep the first, join the second and third with a space and
    // shorten that to w, and drop the fourth and fifth. The wrapper split the second and third
    // because together they did not fit, so the joined text is cut.
    if (preview.size() > kPreviewLines) {
        // The last line shown ends in "…": the rest is in the thread.
        const std::string last = preview[kPreviewLines - 1].plain() + " " + preview[kPreviewLines].plain();
        preview.resize(kPreviewLines);
        preview.back() = lines::shortened(last, w, TextAttr::faint());
    }
    return preview;
}

std::optional<Drawing> drawThreadRow(cq::ThreadSummaryTableItemCell& cell, int width, RenderContext&)
{
    // A width below 1 is raised to 1, so wrapping, overlay and clipping never get a zero or
    // negative width.
    const int w = std::max(1, width);
    std::vector<TextLine> out;

    const std::string count = shown(cell.threadPosts());
    // The count's columns plus one gap column are reserved. Example: count "12" at width 40 gives
    // countWidth 3, the title wraps to 37 columns and the count is overlaid from column 38.
    const int countWidth = count.empty() ? 0 : TextLine::columns(count) + 1;
    const auto title = cell.threadTitleLabel();
    auto titleLines = lines::wrapped(shown(title), std::max(1, w - countWidth), title ? lines::attrForFont(title->displayFont()) : TextAttr {});
    // An empty title still yields one line, so the count has a first line to sit on.
    if (titleLines.empty())
        titleLines.emplace_back();
    // A count wider than the whole row is left out instead of being overlaid past the edge.
    if (!count.empty() && countWidth <= w)
        titleLines.front().overlay(w - TextLine::columns(count), TextLine(count, TextAttr::faint()));
    for (auto& line : titleLines)
        out.push_back(line.clipped(w));

    std::string byline = shown(cell.threadPosterLabel());
    // Only non-empty parts are added, each after a middle dot. Example: poster "ana", no date and
    // 3 votes give "ana · 3 votes", with no stray separator.
    auto add = [&byline](const std::string& part) {
        if (!part.empty())
            byline += (byline.empty() ? "" : " \u00B7 ") + part;
    };
    add(shown(cell.threadDateLabel()));
    if (const auto& badge = cell.diggView())
        add(std::to_string(badge->diggCount()) + (badge->diggCount() == 1 ? " vote" : " votes"));
    if (!byline.empty())
        out.push_back(lines::shortened(byline, w, TextAttr::faint()));

    for (auto& line : previewLines(shown(cell.threadSummaryLabel()), w))
        out.push_back(std::move(line));
    return Drawing(std::move(out));
}

std::optional<Drawing> drawNewsRow(cq::NewsSectionTableItemCell& cell, int width, RenderContext&)
{
    const int w = std::max(1, width);
    const auto title = cell.newsTitleLabel();
    // The title comes first and wraps; the date that follows is shortened to a single line.
    auto out = lines::wrapped(shown(title), w, title ? lines::attrForFont(title->displayFont()) : TextAttr {});
    if (const std::string date = shown(cell.newsDateLabel()); !date.empty())
        out.push_back(lines::shortened(date, w, TextAttr::faint()));
    for (auto& line : previewLines(shown(cell.newsSummaryLabel()), w))
        out.push_back(std::move(line));
    // A news cell with no title, date or summary still gives one blank line, so the row keeps a
    // height.
    if (out.empty())
        out.emplace_back();
    return Drawing(std::move(out));
}

// A thread's title row with its vote badge: the badge's lines first (the
// count, then what a tap does), then the title, from the left edge.
std::optional<Drawing> drawVoteTitleRow(cq::VigiloThreadTitleDiggItemCell& cell, int width, RenderContext& context)
{
    const int w = std::max(1, width);
    std::vector<TextLine> out;
    if (const auto& badge = cell.diggView())
        out = context.drawView(*badge, w);
    const auto title = cell.threadTitleLabel();
    for (auto& line : lines::wrapped(shown(title), w, title ? lines::attrForFont(title->displayFont()) : TextAttr {}))
        out.push_back(std::move(line));
    return Drawing(std::move(out));
}

}

void ListRowDrawers::install()
{
    // The returned ids are unused. Only the first call to install registers, because of the
    // statics.
    static const int id = ViewRenderers::addFor<cq::ThreadSummaryTableItemCell>(drawThreadRow);
    static const int title = ViewRenderers::addFor<cq::VigiloThreadTitleDiggItemCell>(drawVoteTitleRow);
    static const int news = ViewRenderers::addFor<cq::NewsSectionTableItemCell>(drawNewsRow);
    (void)id;
    (void)title;
    (void)news;
}

}
