#include "console/drawers/ThumbViewDrawer.h"

#include "console/drawers/ImageViewDrawer.h"
#include "console/pictures/PictureModes.h"
#include "console/frame/RenderContext.h"
#include "console/frame/ViewRenderers.h"

#include "kit/ui/ImageView.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/ThumbView.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace console {

namespace {

// The picture view shown for each thumbnail, kept while the thumbnail lives:
// it holds the picture once loaded, and its loading.
struct Picture {
    std::shared_ptr<kit::ImageView> view = std::make_shared<kit::ImageView>();

    bool failed() const { return ImageViewDrawer::loadFailed(*view); }
};

using Pictures = std::map<std::weak_ptr<kit::ThumbView>, Picture, std::owner_less<>>;

Pictures& pictures()
{
    static Pictures map;
    return map;
}

Picture& pictureFor(kit::ThumbView& thumb)
{
    auto& map = pictures();
    const std::weak_ptr<kit::ThumbView> key = std::static_pointer_cast<kit::ThumbView>(thumb.shared_from_this());
    auto it = map.find(key);
    if (it == map.end()) {
        std::erase_if(map, [](const auto& entry) { return entry.first.expired(); });
        it = map.emplace(key, Picture {}).first;
    }
    auto& view = *it->second.view;
    view.setFrame(thumb.frame());
    view.setStyleName(thumb.styleName());
    view.setURLPath(thumb.thumbURL());
    return it->second;
}

// A thumbnail in a list's row or in a grid of them scrolls with many
// others: those stay buttons, so that a screenful still shows several.
bool scrollsWithOthers(const kit::ThumbView& thumb)
{
    for (auto view = thumb.superview(); view; view = view->superview())
        if (dynamic_cast<const kit::ScrollView*>(view.get()))
            return true;
    return false;
}

// The thumbnail asking the older drawers (the button's) for its line.
const kit::ThumbView* askingOlder = nullptr;

std::optional<Drawing> drawThumb(kit::ThumbView& thumb, int width, RenderContext& context)
{
    if (askingOlder == &thumb || thumb.thumbURL().empty() || PictureModes::current().output == PictureOutput::Name
        || scrollsWithOthers(thumb))
        return std::nullopt;
    auto& picture = pictureFor(thumb);
    if (picture.failed())
        return std::nullopt;
    // The picture has the thumbnail's columns to itself: beside it are
    // labels (a name, a state), not pictures that would share the line.
    std::vector<TextLine> lines = context.drawView(*picture.view, width);
    if (lines.empty())
        return std::nullopt;
    ImageViewDrawer::loadOnce(*picture.view);
    // The image drawer names the picture on its last line (all there is
    // while it loads); the button's line names it already.
    lines.pop_back();

    struct Asking {
        explicit Asking(const kit::ThumbView& thumb) { askingOlder = &thumb; }
        ~Asking() { askingOlder = nullptr; }
    };
    std::optional<Drawing> button;
    {
        const Asking asking(thumb);
        button = ViewRenderers::draw(thumb, width, context);
    }
    if (button)
        for (auto& line : button->lines)
            lines.push_back(line.clipped(width));
    return Drawing(std::move(lines));
}

}

void ThumbViewDrawer::install()
{
    static const int id = ViewRenderers::addFor<kit::ThumbView>(drawThumb);
    (void)id;
}

}
