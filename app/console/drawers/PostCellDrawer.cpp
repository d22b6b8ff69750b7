/*
 * Draws a post cell as text lines. A header comes first: selection mark, poster name with a
 * profile number, online words, date and menu number. The body, attachment pictures, the likes
 * text and, while it is up, the button bar follow. Numbers are links registered with the context
 * through numberTap, and a tap sends the control's action. The lines after the header's first
 * line, except the body and likes, are shifted right by a margin taken from the body label's
 * inset. install registers drawPostCell for PostTableItemCell.
 */
#include "console/drawers/PostCellDrawer.h"

#include "console/drawers/StyledTextDrawer.h"
#include "console/pictures/FetchedPictures.h"
#include "console/text/StyledTextLines.h"

#include "console/text/Lines.h"
#include "console/frame/RenderContext.h"
#include "console/frame/ViewRenderers.h"

#include "kit/base/Localization.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/StyledTextLabel.h"
#include "rows/LKThumbViewWithDefault.h"
#include "rows/PostTableItem.h"
#include "rows/PostTableItemCell.h"

#include <algorithm>
#include <cmath>

namespace console {

namespace {

using Lines = std::vector<TextLine>;

// What the online badge shows, in words.
std::string onlineWords(const std::string& badge)
{
    // The badge is read by the suffix of its image path; any other path gives an empty string, and
    // no online words are shown.
    if (badge.ends_with("online_on.png"))
        return kit::localized("online");
    if (badge.ends_with("online_hidden.png"))
        return kit::localized("online, hidden");
    if (badge.ends_with("online_off.png"))
        return kit::localized("offline");
    return {};
}

// A number that taps `control` as a finger would.
int numberTap(RenderContext& context, const std::shared_ptr<kit::Button>& control, std::string what)
{
    // The link holds the control weakly, so a tap after the control is gone returns a message
    // instead of using it.
    std::weak_ptr<kit::Button> weak = control;
    return context.addLink({}, [weak, what = std::move(what)](const std::shared_ptr<kit::TableView>&) -> std::string {
        auto shown = weak.lock();
        if (!shown)
            return "the " + what + " is gone; look again";
        // An empty string is returned when sendAction reports success; otherwise a message naming
        // `what` is returned.
        return shown->sendAction() ? std::string() : "the " + what + " does not respond now";
    });
}

TextLine numbered(std::string text, int number, TextAttr attr = {})
{
    TextLine out(std::move(text), attr);
    // Number 0 means no link was made, as for a poster without a profile address, so no tag is
    // added.
    if (number > 0)
        out.append("[" + std::to_string(number) + "]");
    return out;
}

// The lines of a view of the cell, in the whole width of the row.
Lines linesOf(kit::View& view, int width, RenderContext& context)
{
    if (view.isHidden())
        return {};
    // A drawer registered for the view's type is used first; only without one does the context's
    // general view drawing run.
    if (auto drawing = ViewRenderers::draw(view, width, context))
        return std::move(drawing->lines);
    return context.drawView(view, width);
}

// Pieces side by side, wrapped onto further lines where they do not fit.
void flow(Lines& out, const std::vector<TextLine>& pieces, int width)
{
    TextLine line;
    for (const auto& piece : pieces) {
        // A piece starts a new line when it and the separating space would pass the width. Example
        // at width 20: "[picture 1][3]" takes 14 columns, the next needs 14+1+14=29, so it wraps.
        // A single piece wider than the width is clipped.
        if (!line.empty() && line.width() + 1 + piece.width() > width) {
            out.push_back(line.clipped(width));
            line = TextLine();
        }
        if (!line.empty())
            line.append(" ");
        line.append(piece);
    }
    if (!line.empty())
        out.push_back(line.clipped(width));
}

Lines header(cq::PostTableItemCell& cell, const cq::PostTableItem& item, int width, RenderContext& context)
{
    TextLine left;
    if (item.selected())
        left.append("[x] ", TextAttr::strong());
    // A profile number is made only when the cell has a profile address.
    const int profile = cell.profileURL().empty() ? 0 : numberTap(context, cell.postAvatar(), "poster");
    TextLine poster = numbered({}, profile);
    const std::string online = onlineWords(cell.postUserOnline()->urlPath());
    TextLine right(cell.postDateLabel()->text(), TextAttr::faint());
    // Private messages get no menu, so the right side may be just the date or empty.
    if (!item.isPM()) {
        const int menu = numberTap(context, cell.postReply(), "menu");
        right.append(right.empty() ? "" : " ");
        right.append(numbered(cell.buttonBarUp() ? "[close]" : "[menu]", menu));
    }
    // The poster's name gives way first, then the badge's words.
    const int fixed = left.width() + poster.width() + (right.empty() ? 0 : right.width() + 1);
    // The extra 3 columns are the " · " put before the words.
    const int onlineWidth = online.empty() ? 0 : TextLine::columns(online) + 3;
    const int nameRoom = std::max(4, width - fixed - onlineWidth);
    left.append(lines::shortened(cell.postPosterLabel()->text(), nameRoom, TextAttr::strong()));
    left.append(poster);
    // The online words are dropped when the shortened name leaves no room for them and the right
    // side.
    if (!online.empty() && left.width() + onlineWidth + (right.empty() ? 0 : right.width() + 1) <= width)
        left.append(" \u00B7 " + online, TextAttr::faint());

    Lines out;
    // The right side is pushed to the right edge when both fit with a gap; otherwise it gets its
    // own line.
    if (!right.empty() && left.width() + 1 + right.width() <= width) {
        left.overlay(width - right.width(), right);
        // Either branch pushes the left part, so the header has at least one line, which
        // drawPostCell relies on.
        out.push_back(left);
    } else {
        out.push_back(left.clipped(width));
        if (!right.empty())
            out.push_back(right.clipped(width));
    }

    // The tablet's details of the poster.
    std::string details;
    for (const auto& label : cell.userDetailLabels())
        details += (details.empty() ? "" : " \u00B7 ") + label->text();
    for (auto& l : lines::wrapped(details, width, TextAttr::faint()))
        out.push_back(l);
    if (const auto& title = cell.postTitleLabel()->text(); !title.empty())
        for (auto& l : lines::wrapped(title, width, TextAttr::strong()))
            out.push_back(l);
    return out;
}

// An attachment's picture in a box of the same rows whether it has come or
// not, so that the page does not move when it does: the full picture (the
// thumbnail is far smaller than the box), the thumbnail when that cannot be
// had, each asked for once the box shows. Rows only measured fetch nothing.
Lines attachedPicture(const cq::LKThumbViewWithDefault& thumbnail, int width, const StyledTextLines::Pictures& pictures,
    RenderContext& context)
{
    // The full picture's address is preferred; the thumbnail's address is used when there is no
    // full one.
    const std::string address = thumbnail.defaultURL().value_or(thumbnail.thumbURL());
    const StyledTextLines::Cells box { width, pictures.maxRows };
    const std::string name = lines::fileName(address);
    std::optional<std::vector<TextLine>> rows;
    std::shared_ptr<const LineWant> want;
    bool failed = false;
    if (!context.measuring()) {
        auto& fetched = FetchedPictures::shared();
        const kit::ImageBox room = StyledTextDrawer::pixelsOf(box);
        // Once the full picture has failed, and it differs from the thumbnail, the thumbnail is
        // fetched instead.
        const std::string& shown = fetched.failed(address) && address != thumbnail.thumbURL() ? thumbnail.thumbURL() : address;
        const kit::Image* image = fetched.imageFor(shown, room);
        want = fetched.want(shown, room);
        // A failure counts only when no image is at hand and the address in use has failed; the
        // placeholder then marks it.
        failed = !image && fetched.failed(shown);
        if (image) {
            if (const auto cells = StyledTextLines::pictureCells(StyledTextLines::seenSize(*image), box.columns, pictures)) {
                StyledTextLines::PictureBox placed;
                placed.address = shown;
                placed.name = name;
                placed.columns = cells->columns;
                // A picture taller than the box is cut to the box's rows.
                placed.rows = std::min(cells->rows, box.rows);
                rows = StyledTextDrawer::pictureRows(placed, *image);
            }
        }
    }
    Lines out = rows ? std::move(*rows) : StyledTextLines::placeholder(box, name, failed);
    // Padding or cutting to the box's rows keeps the same height whether the picture, the
    // placeholder or a short picture is shown.
    out.resize(static_cast<std::size_t>(box.rows));
    if (want)
        out.front() = out.front().wanting(std::move(want));
    return out;
}

void thumbnails(Lines& out, cq::PostTableItemCell& cell, int width, RenderContext& context)
{
    const auto pictures = StyledTextDrawer::pictures(context);
    std::vector<TextLine> pieces;
    // Pictures are counted from 1 in the cell's order, so the label's number differs from the link
    // number after it.
    int n = 0;
    for (const auto& thumbnail : cell.thumbnails()) {
        TextLine piece = numbered("[" + kit::localized("picture") + " " + std::to_string(++n) + "]",
            numberTap(context, thumbnail, "picture"));
        // Named as its file is, drawn or not.
        if (const auto name = lines::fileName(thumbnail->defaultURL().value_or(thumbnail->thumbURL())); !name.empty())
            piece.append(" " + name, TextAttr::faint());
        // Drawn where the post's own pictures are, each above its number.
        if (pictures.drawn && !thumbnail->thumbURL().empty()) {
            for (auto& line : attachedPicture(*thumbnail, width, pictures, context))
                out.push_back(line.clipped(width));
            out.push_back(piece.clipped(width));
            continue;
        }
        pieces.push_back(std::move(piece));
    }
    flow(out, pieces, width);
}

// The bar's tick box and buttons, pressed by title.
void buttonBar(Lines& out, cq::PostTableItemCell& cell, int width, RenderContext& context)
{
    const auto& bar = cell.buttonBar();
    if (!cell.buttonBarUp() || !bar)
        return;
    std::vector<TextLine> pieces;
    for (const auto& view : bar->subviews()) {
        if (auto tick = std::dynamic_pointer_cast<cq::LKThumbViewWithDefault>(view)) {
            const std::string title = kit::localized("Select");
            // The tick box's state is read from its image path; its title "Select" is registered
            // as a button so it can be pressed by title.
            const bool ticked = tick->thumbURL().ends_with("checkfull.png");
            context.addControl({ FrameControl::Kind::Button, title, tick });
            pieces.emplace_back(std::string(ticked ? "[x] " : "[ ] ") + title);
            continue;
        }
        for (auto& l : linesOf(*view, width, context))
            pieces.push_back(l.trimmedRight());
    }
    flow(out, pieces, width);
}

// Lines under the header start where the body's text does.
void indent(Lines& out, std::size_t from, int margin, int width)
{
    if (margin <= 0)
        return;
    for (std::size_t i = from; i < out.size(); ++i) {
        // Each line gets `margin` spaces in front and is clipped back to the full width.
        TextLine line(std::string(static_cast<std::size_t>(margin), ' '));
        line.append(out[i]);
        out[i] = line.clipped(width);
    }
}

std::optional<Drawing> drawPostCell(cq::PostTableItemCell& cell, int width, RenderContext& context)
{
    auto item = cell.item();
    // A cell without an item is not drawn by this drawer.
    if (!item)
        return std::nullopt;
    auto body = cell.postBodyLabel();
    // The margin is the body's left inset in columns, rounded and kept within 0 to 2. Example: a
    // 16-point inset at 8 points per column gives 2.
    const int margin = std::clamp(static_cast<int>(std::lround(body->contentInset().left / context.pointsPerColumn())), 0, 2);
    // Thumbnails and the button bar are laid out this much narrower, so that after indenting they
    // fill the full width.
    const int inner = std::max(1, width - margin);

    Lines out;
    Lines head = header(cell, *item, width, context);
    out.push_back(head.front());
    // The header's first line stays at the left edge; its further lines and the video mark are
    // indented.
    Lines below(head.begin() + 1, head.end());
    if (const auto& video = cell.videoView(); video && !video->isHidden())
        below.emplace_back("[" + kit::localized("video") + "]", TextAttr::faint());
    indent(below, 0, margin, width);
    out.insert(out.end(), below.begin(), below.end());
    // The body and the likes text are drawn at the full width and only clipped, never indented.
    for (auto& l : linesOf(*body, width, context))
        out.push_back(l.clipped(width));
    std::size_t from = out.size();
    thumbnails(out, cell, inner, context);
    indent(out, from, margin, width);
    for (auto& l : linesOf(*cell.likesTextLabel(), width, context))
        out.push_back(l.clipped(width));
    from = out.size();
    buttonBar(out, cell, inner, context);
    indent(out, from, margin, width);
    return Drawing(std::move(out));
}

}

void PostCellDrawer::install()
{
    ViewRenderers::addFor<cq::PostTableItemCell>(drawPostCell);
}

}
