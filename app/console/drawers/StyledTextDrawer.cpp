#include "console/drawers/StyledTextDrawer.h"

#include "console/pictures/FetchedPictures.h"
#include "console/pictures/PictureCanvases.h"
#include "console/pictures/PictureModes.h"
#include "console/frame/RenderContext.h"
#include "console/text/LaidTexts.h"
#include "console/text/StyledTextLines.h"
#include "console/pictures/SymbolCanvas.h"
#include "console/frame/ViewRenderers.h"

#include "styledtext/LKStyledImageNode.h"

#include "kit/ui/Navigator.h"
#include "kit/ui/StyledElement.h"
#include "kit/ui/StyledImageNode.h"
#include "kit/ui/StyledTextLabel.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TableViewDataSource.h"

#include <algorithm>
#include <cmath>

namespace console {

namespace {

// What a numbered node leads to, for the frame's list of links.
std::string addressOf(const kit::StyledNode& node)
{
    if (node.isElement()) return static_cast<const kit::StyledElement&>(node).URL();
    return {};
}

// The pixels a cell shows of a picture: the terminal's cell, when it says.
StyledTextLines::Pictures cellPixels()
{
    const PictureMode& mode = PictureModes::current();
    StyledTextLines::Pictures cells;
    if (mode.cellWidth > 0 && mode.cellHeight > 0) {
        cells.cellWidth = mode.cellWidth;
        cells.cellHeight = mode.cellHeight;
    }
    cells.cellRatio = mode.cellRatio();
    return cells;
}

// The cells `image` fills at most in `box`: no more than its pixels, to the
// nearest cell (a picture decoded for the box is as large as its room allows
// on one side and falls short of a whole cell on the other).
StyledTextLines::Cells cellsFilled(const kit::Image& image, const StyledTextLines::PictureBox& box)
{
    const auto cells = cellPixels();
    const auto seen = SymbolCanvas::seenPixels(image);
    auto nearest = [](int pixels, int cell) { return static_cast<int>(std::lround(static_cast<double>(pixels) / std::max(1, cell))); };
    return { std::clamp(nearest(seen.width, cells.cellWidth), 1, box.columns), std::clamp(nearest(seen.height, cells.cellHeight), 1, box.rows) };
}

// Whether the node shows a thumbnail of a full picture it links to.
const cq::LKStyledImageNode* thumbnailOfFull(const kit::StyledImageNode& node)
{
    const auto* own = dynamic_cast<const cq::LKStyledImageNode*>(&node);
    return own && !own->originalURL().empty() && own->originalURL() != own->URL() ? own : nullptr;
}

// A post's picture that gives no size of its own is as large as it is. A
// thumbnail tells only the shape of the picture behind it, which takes the
// whole room its box has: the box does not change again when that comes.
std::optional<kit::Size> ownSize(const kit::StyledImageNode& node)
{
    const auto& loaded = node.image();
    const kit::Image* image = loaded && !node.loadFailed() ? &*loaded : nullptr;
    const auto* thumbnail = thumbnailOfFull(node);
    if (thumbnail && !image)
        image = FetchedPictures::shared().imageFor(thumbnail->originalURL());
    if (!image)
        return std::nullopt;
    kit::Size size = StyledTextLines::seenSize(*image);
    if (thumbnail && size.width > 0 && size.height > 0) {
        const double scale = 4096 / std::max(size.width, size.height);
        size = { std::round(size.width * scale), std::round(size.height * scale) };
    }
    return size;
}

// What a box draws: the picture its text loaded (decoded for the post's own
// box, or a thumbnail) where it fills the box, else the full picture, fetched
// at the box's size once the box shows; the loaded one stands in when that
// cannot be had. Until then its name, and "not available" only when neither
// can be had.
std::optional<std::vector<TextLine>> drawBox(const StyledTextLines::PictureBox& shown)
{
    auto box = shown;
    const auto& loaded = box.node->image();
    const kit::Image* image = loaded && !box.node->loadFailed() ? &*loaded : nullptr;
    const kit::ImageBox room = StyledTextDrawer::pixelsOf({ box.columns, box.rows });
    const auto* thumbnail = thumbnailOfFull(*box.node);
    if (image) {
        const auto filled = cellsFilled(*image, box);
        // A thumbnail stands for its full picture only where it is drawn as
        // large as the box on both sides: a forum's thumbnail may have
        // another shape than its picture, or too few pixels.
        const auto drawn = SymbolCanvas::fit(*image, filled.columns, filled.rows, PictureModes::current().cellRatio());
        const bool fills = thumbnail ? drawn.columns >= box.columns && drawn.rows >= box.rows
                                     : filled.columns >= box.columns || filled.rows >= box.rows;
        if (fills || (!thumbnail && image->covers(room)))
            return StyledTextDrawer::pictureRows(box, *image);
    }
    const std::string& full = thumbnail ? thumbnail->originalURL() : box.node->URL();
    // Its own picture cannot be had: the box says so.
    if (full.empty() || (!thumbnail && box.node->loadFailed()))
        return std::nullopt;
    auto& fetched = FetchedPictures::shared();
    const kit::Image* picture = fetched.imageFor(full, room);
    const auto want = fetched.want(full, room);
    std::optional<std::vector<TextLine>> rows;
    if (picture) {
        box.address = full;
        rows = StyledTextDrawer::pictureRows(box, *picture);
    } else if (fetched.failed(full)) {
        return image ? StyledTextDrawer::pictureRows(box, *image)
                     : StyledTextLines::placeholder({ box.columns, box.rows }, box.name, box.node->loadFailed());
    }
    if (!rows && image)
        rows = StyledTextDrawer::pictureRows(box, *image);
    if (!rows)
        rows = StyledTextLines::placeholder({ box.columns, box.rows }, box.name, false);
    if (want && !rows->empty())
        rows->front() = rows->front().wanting(want);
    return rows;
}

std::optional<Drawing> drawLabel(kit::StyledTextLabel& label, int width, RenderContext& context)
{
    auto text = label.text();
    if (!text || !text->rootNode())
        return Drawing {};
    const auto& inset = label.contentInset();
    const int left = std::max(0, static_cast<int>(std::lround(inset.left / context.pointsPerColumn())));
    const int right = std::max(0, static_cast<int>(std::lround(inset.right / context.pointsPerColumn())));
    const int columns = std::max(1, width - left - right);

    auto self = std::static_pointer_cast<kit::StyledTextLabel>(label.shared_from_this());
    std::weak_ptr<kit::StyledTextLabel> weakLabel = self;
    std::weak_ptr<kit::StyledText> weakText = text;
    auto numbering = [&](const kit::StyledNode& node) -> int {
        const kit::StyledNode* target = &node;
        return context.addLink(addressOf(node), [weakLabel, weakText, target](const std::shared_ptr<kit::TableView>& list) -> std::string {
            auto shown = weakText.lock();
            if (!shown)
                return "the text is gone";
            return StyledTextDrawer::tap(weakLabel.lock(), shown, *target, list);
        });
    };
    auto pictures = StyledTextDrawer::pictures(context);
    pictures.ownSize = ownSize;
    // Rows only measured (those above the screen) are not drawn: nothing is
    // fetched or made for them.
    if (!context.measuring())
        pictures.draw = drawBox;
    auto laid = LaidTexts::shared().layOut(text, text->rootNode(), columns, numbering, pictures);
    Drawing out;
    const std::string margin(static_cast<std::size_t>(left), ' ');
    for (auto& line : laid.lines) {
        if (left > 0 && !line.empty()) {
            TextLine indented(margin);
            indented.append(line);
            out.lines.push_back(std::move(indented));
        } else {
            out.lines.push_back(std::move(line));
        }
    }
    return out;
}

// The cell a view is in, and the table and row of that cell.
struct Row {
    std::shared_ptr<kit::TableView> table;
    std::optional<kit::IndexPath> indexPath;
};

Row rowOf(const std::shared_ptr<kit::View>& view, const std::shared_ptr<kit::TableView>& list)
{
    std::shared_ptr<kit::TableViewCell> cell;
    for (auto v = view; v; v = v->superview()) {
        if (!cell)
            cell = std::dynamic_pointer_cast<kit::TableViewCell>(v);
        if (auto table = std::dynamic_pointer_cast<kit::TableView>(v); table && cell)
            return { table, table->indexPathForCell(*cell) };
    }
    // A cell the presenter made for a row out of the table's view: found
    // in the frame's list by the row's object.
    if (cell && list && cell->object())
        if (auto source = list->dataSource())
            return { list, source->indexPathForObject(*list, *cell->object()) };
    return {};
}

// Whether a finger on `node` where it is drawn would touch another node: a
// link whose first content is a picture is the picture there.
bool coveredByAnother(const std::shared_ptr<kit::StyledTextLabel>& label, const kit::StyledNode& node)
{
    if (!label || node.kind() == kit::StyledNode::Kind::Image)
        return false;
    const auto point = label->pointForNode(node);
    const kit::StyledNode* hit = point ? label->tappableNodeAt(*point) : nullptr;
    return hit && hit != &node;
}

}

void StyledTextDrawer::install()
{
    ViewRenderers::addFor<kit::StyledTextLabel>(drawLabel);
}

StyledTextLines::Pictures StyledTextDrawer::pictures(const RenderContext& context)
{
    StyledTextLines::Pictures pictures = cellPixels();
    pictures.drawn = PictureModes::current().output != PictureOutput::Name && PictureModes::inlinePictures();
    pictures.pointsPerColumn = context.pointsPerColumn();
    // With the line under it, about a third of the window (the body is all
    // of it but a few lines).
    if (context.viewportHeight() > 0)
        pictures.maxRows = std::max(2, (context.viewportHeight() + 6) / 3 - 1);
    return pictures;
}

kit::ImageBox StyledTextDrawer::pixelsOf(StyledTextLines::Cells cells)
{
    // A protocol's picture is drawn at the terminal's own cells, which it
    // may not have told: kitty and iTerm2 scale, sixels are drawn as they are.
    const PictureMode& mode = PictureModes::current();
    const bool graphics = mode.output != PictureOutput::Symbols && mode.output != PictureOutput::Name;
    const int width = mode.cellWidth > 0 ? mode.cellWidth : graphics ? 10 : 8;
    const int height = mode.cellHeight > 0 ? mode.cellHeight : graphics ? 20 : 16;
    return { std::max(1, cells.columns) * width, std::max(1, cells.rows) * height };
}

std::vector<TextLine> StyledTextDrawer::fetchedRows(const StyledTextLines::PictureBox& box)
{
    auto& fetched = FetchedPictures::shared();
    const kit::ImageBox room = pixelsOf({ box.columns, box.rows });
    std::optional<std::vector<TextLine>> rows;
    if (const kit::Image* image = fetched.imageFor(box.address, room))
        rows = pictureRows(box, *image);
    if (!rows)
        rows = StyledTextLines::placeholder({ box.columns, box.rows }, box.name, fetched.failed(box.address));
    if (auto want = fetched.want(box.address, room); want && !rows->empty())
        rows->front() = rows->front().wanting(std::move(want));
    return std::move(*rows);
}

std::optional<std::vector<TextLine>> StyledTextDrawer::pictureRows(const StyledTextLines::PictureBox& box, const kit::Image& image)
{
    // No larger than the picture's own pixels fill.
    const auto filled = cellsFilled(image, box);
    auto picture = PictureCanvases::shared().pictureRows(box.address, image, filled.columns, filled.rows, PictureModes::current());
    if (!picture || picture->empty())
        return std::nullopt;
    picture->resize(static_cast<std::size_t>(box.rows));
    for (auto& row : *picture)
        if (const int w = row.width(); w < box.columns)
            row.append(std::string(static_cast<std::size_t>(box.columns - w), ' '));
    return picture;
}

std::string StyledTextDrawer::tap(const std::shared_ptr<kit::StyledTextLabel>& label, const std::shared_ptr<kit::StyledText>& text,
    const kit::StyledNode& node, const std::shared_ptr<kit::TableView>& list)
{
    // A link no finger reaches on its own opens as the table opens a tapped
    // link; its row is not tapped, so the row's own action stays put.
    if (!coveredByAnother(label, node)) {
        const Row row = rowOf(label, list);
        if (row.table && row.indexPath && row.table->tapStyledTextNode(*row.indexPath, *text, node))
            return {};
    }
    // Not in a list: what the table would do with the tap.
    if (node.kind() == kit::StyledNode::Kind::Image) {
        static_cast<const kit::StyledImageNode&>(node).performDefaultAction();
        return {};
    }
    const std::string url = addressOf(node);
    return kit::Navigator::global()->openFromContent(url) ? std::string() : "the link " + url + " does not open here";
}

}
