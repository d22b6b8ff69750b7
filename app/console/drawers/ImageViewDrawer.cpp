#include "console/drawers/ImageViewDrawer.h"

#include "console/text/Lines.h"
#include "console/pictures/PictureCanvases.h"
#include "console/pictures/PictureModes.h"
#include "console/frame/RenderContext.h"
#include "console/frame/ViewRenderers.h"

#include "kit/ui/ImageView.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace console {

namespace {

// Below this a picture is an icon: a few cells of colour tell nothing.
constexpr int kMinColumns = 8;
constexpr int kMinRows = 3;
// Lines the screen keeps beside the picture: its name, a caption, a toolbar.
constexpr int kLinesBeside = 3;

// The address each view was last asked to load.
using Asked = std::map<std::weak_ptr<const kit::Object>, std::string, std::owner_less<>>;

Asked& asked()
{
    static Asked map;
    return map;
}

std::optional<Drawing> drawImage(kit::ImageView& view, int width, RenderContext& context)
{
    const kit::Rect& frame = view.frame();
    // A cell is about twice as tall as it is wide.
    const double pointsPerRow = context.pointsPerColumn() * 2;
    int rows = static_cast<int>(std::lround(frame.height / pointsPerRow));
    if (context.viewportHeight() > 0)
        rows = std::min(rows, std::max(1, context.viewportHeight() - kLinesBeside));
    if (width < kMinColumns || rows < kMinRows || width * 4 < context.lineWidth())
        return Drawing {};

    const std::string name = ImageViewDrawer::pictureName(view);
    Drawing drawing;
    const TextLine named(name.empty() ? "Picture" : "Picture: " + name, TextAttr::faint());
    const PictureMode& mode = PictureModes::current();
    const auto& image = view.image();
    // A script's address names no picture, yet has one to fetch: only a view
    // with nothing to load and nothing to name stays a bare word.
    if (mode.output == PictureOutput::Name || (name.empty() && view.urlPath().empty() && !image)) {
        drawing.lines.push_back(named.clipped(width));
        return drawing;
    }
    if (!image) {
        ImageViewDrawer::loadOnce(view);
        drawing.lines.push_back(named.clipped(width));
        return drawing;
    }
    // Symbols, which scroll and clear with the text; a protocol's picture
    // goes over them where the terminal has one and the whole of it shows.
    if (const auto canvas = PictureCanvases::shared().pictureLines(view.urlPath(), *image, width, rows, mode)) {
        int canvasWidth = 0;
        for (const auto& line : *canvas)
            canvasWidth = std::max(canvasWidth, line.width());
        const int indent = std::max(0, (width - canvasWidth) / 2);
        for (const auto& line : *canvas) {
            TextLine placed;
            placed.overlay(indent, line);
            drawing.lines.push_back(std::move(placed));
        }
    }
    // A picture given without an address (a row's) is its row's to name.
    if (!name.empty())
        drawing.lines.push_back(named.clipped(width));
    return drawing;
}

}

void ImageViewDrawer::install()
{
    static const int id = ViewRenderers::addFor<kit::ImageView>(drawImage);
    (void)id;
}

void ImageViewDrawer::loadOnce(kit::ImageView& view)
{
    const std::weak_ptr<const kit::Object> key = view.weak_from_this();
    if (key.expired()) {
        view.reload();
        return;
    }
    auto& map = asked();
    auto it = map.find(key);
    if (it != map.end() && it->second == view.urlPath())
        return;
    if (it == map.end()) {
        std::erase_if(map, [](const auto& entry) { return entry.first.expired(); });
        it = map.emplace(key, std::string()).first;
    }
    it->second = view.urlPath();
    view.reload();
}

bool ImageViewDrawer::loadFailed(const kit::ImageView& view)
{
    const auto it = asked().find(view.weak_from_this());
    return it != asked().end() && it->second == view.urlPath() && !view.isLoaded() && !view.isLoading();
}

std::string ImageViewDrawer::pictureName(const kit::ImageView& view)
{
    return lines::fileName(view.urlPath().empty() ? view.defaultImage() : view.urlPath());
}

}
