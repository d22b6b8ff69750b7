#include "console/drawers/PostPageDrawer.h"

#include "console/pictures/FetchedPictures.h"
#include "console/frame/RenderContext.h"
#include "console/drawers/StyledTextDrawer.h"
#include "console/text/LaidTexts.h"
#include "console/text/StyledTextLines.h"
#include "console/frame/ViewRenderers.h"
#include "console/drawers/WebPageLoader.h"

#include "core/DataManager.h"
#include "reading/PostViewController.h"
#include "styledtext/LKStyledText.h"

#include "kit/ui/StyledElement.h"
#include "kit/ui/StyledImageNode.h"
#include "kit/ui/WebView.h"

#include <map>
#include <memory>

namespace console {

namespace {

// Each page's text, made once per load.
struct Made {
    int loadCount = -1;
    std::shared_ptr<cq::LKStyledText> text;
};
using Texts = std::map<std::weak_ptr<const kit::Object>, Made, std::owner_less<>>;

Texts& texts()
{
    static Texts map;
    return map;
}

const std::shared_ptr<cq::LKStyledText>& textOf(const std::shared_ptr<kit::WebView>& web)
{
    auto& map = texts();
    auto it = map.find(web);
    if (it == map.end()) {
        std::erase_if(map, [](const auto& entry) { return entry.first.expired(); });
        it = map.emplace(web, Made {}).first;
    }
    if (it->second.loadCount != web->loadCount()) {
        // As the thread makes a post's body: smileys first, line breaks and
        // bare addresses kept. Links stay as written: the page resolves them.
        it->second.loadCount = web->loadCount();
        it->second.text = cq::LKStyledText::textFromXHTML(cq::DataManager::parseSmilies(web->html()), true, true, 0,
            kit::Value(), "", "", "");
    }
    return it->second.text;
}

std::optional<Drawing> drawPost(kit::WebView& web, int, RenderContext& context)
{
    if (web.html().empty() || !std::dynamic_pointer_cast<cq::PostViewController>(web.delegate().lock()))
        return std::nullopt;
    auto self = std::static_pointer_cast<kit::WebView>(web.shared_from_this());
    // The loader ends the page's load, as for any page.
    context.pages().pageFor(self);
    Drawing out;
    out.alone = true;
    const auto& text = textOf(self);
    if (!text || !text->rootNode())
        return out;
    const std::weak_ptr<kit::WebView> page = self;
    auto numbering = [&](const kit::StyledNode& node) -> int {
        // A picture in a page opens nothing: it is shown, not followed.
        if (!node.isElement() || node.kind() == kit::StyledNode::Kind::Image)
            return 0;
        const std::string& url = static_cast<const kit::StyledElement&>(node).URL();
        if (url.empty())
            return 0;
        // A tap the page's screen takes over (it opens the link itself, or
        // refuses it with a warning) leaves the page where it is.
        return context.addLink(url, [page, url](const std::shared_ptr<kit::TableView>&) -> std::string {
            auto shown = page.lock();
            if (!shown)
                return "the page is gone";
            shown->tapLink(url);
            return {};
        });
    };
    // Its pictures drawn as the thread draws a post's, fetched by the
    // console when their boxes show, at the size they are shown.
    auto pictures = StyledTextDrawer::pictures(context);
    pictures.unopened = true;
    pictures.ownSize = [](const kit::StyledImageNode& node) -> std::optional<kit::Size> {
        const kit::Image* image = FetchedPictures::shared().imageFor(node.URL());
        return image ? std::optional(StyledTextLines::seenSize(*image)) : std::nullopt;
    };
    if (!context.measuring())
        pictures.draw = [](const StyledTextLines::PictureBox& box) -> std::optional<std::vector<TextLine>> {
            return StyledTextDrawer::fetchedRows(box);
        };
    out.lines = LaidTexts::shared().layOut(text, text->rootNode(), context.lineWidth(), numbering, pictures).lines;
    return out;
}

}

void PostPageDrawer::install()
{
    static const int id = ViewRenderers::addFor<kit::WebView>(drawPost);
    (void)id;
}

}
