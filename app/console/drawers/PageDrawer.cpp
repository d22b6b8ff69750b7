/*
 * Draws a web view as a stand-alone block of text: its address underlined, then either a status
 * line or the loaded page. The page's state, text or error comes from the context's page loader,
 * looked up by the view's shared pointer. A loaded page is rendered to lines together with the
 * boxes of its pictures. Outside measuring, each box is then overlaid with the rows of its fetched
 * picture.
 */
#include "console/drawers/PageDrawer.h"

#include "console/text/Lines.h"
#include "console/frame/RenderContext.h"
#include "console/drawers/StyledTextDrawer.h"
#include "console/frame/ViewRenderers.h"
#include "console/drawers/WebPageLoader.h"

#include "kit/base/Localization.h"
#include "kit/ui/WebView.h"

namespace console {

namespace {

std::optional<Drawing> drawPage(kit::WebView& web, int, RenderContext& context)
{
    const int width = context.lineWidth();
    Drawing out;
    out.alone = true;
    TextAttr address;
    address.underline = true;
    // A page made from a string (a post on its own) has a base, not an address.
    const std::string url = web.html().empty() ? web.requestURL() : std::string();
    if (!url.empty() && url != "about:blank")
        out.lines = lines::wrapped(url, width, address);
    auto self = std::static_pointer_cast<kit::WebView>(web.shared_from_this());
    const auto& page = context.pages().pageFor(self);
    switch (page.state) {
    case WebPageLoader::Page::State::Loading:
        out.lines.emplace_back("... " + kit::localized("Loading..."), TextAttr::faint());
        break;
    case WebPageLoader::Page::State::Failed:
        out.lines.emplace_back(kit::localized("The page could not be loaded:") + " " + page.error, TextAttr::faint());
        break;
    case WebPageLoader::Page::State::Loaded: {
        // The page's title, unless its first line says the same.
        if (const auto& title = page.text.title(); !title.empty()) {
            // The first paragraph's runs are joined into one string and compared with the title,
            // so a page that opens with its own title does not show it twice.
            const auto& paragraphs = page.text.paragraphs();
            std::string first;
            if (!paragraphs.empty())
                for (const auto& run : paragraphs.front())
                    first += run.text;
            if (first != title)
                out.lines.emplace_back(title, TextAttr::strong());
        }
        std::vector<StyledTextLines::PictureBox> boxes;
        auto lines = page.text.render(width, context, self, StyledTextDrawer::pictures(context), &boxes);
        // Its pictures, fetched when their boxes show.
        if (!context.measuring())
            for (const auto& box : boxes) {
                const auto rows = StyledTextDrawer::fetchedRows(box);
                // The overlay stops at the last rendered line, so a box reaching past the end
                // loses its lower rows.
                for (std::size_t r = 0; r < rows.size() && static_cast<std::size_t>(box.line) + r < lines.size(); ++r)
                    lines[static_cast<std::size_t>(box.line) + r].overlay(box.column, rows[r]);
            }
        for (auto& l : lines)
            out.lines.push_back(std::move(l));
        break;
    }
    }
    return out;
}

}

void PageDrawer::install()
{
    ViewRenderers::addFor<kit::WebView>(drawPage);
}

}
