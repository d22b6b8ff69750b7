/*
 * Lays out a styled node tree in a single pass, producing a flat array of frames and a list of
 * lines. layout walks the nodes depth-first without recursion. Text goes to placeText, which
 * measures blank and word stretches and hands them to addRun; pictures go to placeImage; elements
 * call enter on the way down and exit on the way up. enter and exit keep a stack of run styles and
 * a stack of blocks whose edges bound each line, and endLine gives each frame on the line its y
 * from the line's baseline. Run and box styles are stored once each and referred to by 16-bit
 * indices, which text, font, color and style turn back into what a frame shows.
 */
#include "kit/ui/StyledLayout.h"

#include "kit/base/Text.h"
#include "kit/ui/StyleSheet.h"
#include "kit/ui/StyledElement.h"
#include "kit/ui/StyledImageNode.h"
#include "kit/ui/StyledPainter.h"
#include "kit/ui/StyledTextNode.h"
#include "kit/ui/TextMeasurer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kit {

namespace {

// Used as the root block's right edge when no width is set, so there is always room and lines
// never wrap.
constexpr double kUnlimited = std::numeric_limits<double>::infinity();
// Tolerance for sums of floating-point advances: a stretch still fits when it overshoots the room
// by no more than this.
constexpr double kSlack = 1e-6;

// Blanks break lines. Control characters of layout (tab, line feed, ...)
// count as blanks too: only line break nodes end lines.
bool isBlank(char32_t cp)
{
    // 0x09 through 0x0D covers tab, line feed, vertical tab, form feed and carriage return; 0x3000
    // is the ideographic space.
    return cp == U' ' || (cp >= 0x09 && cp <= 0x0D) || cp == 0x3000;
}

// Whether a style draws anything or moves its content.
bool showsBox(const Style& style)
{
    // A style made only of text elements changes font and colour but gets no box frame.
    for (const auto& e : style.elements())
        if (!std::holds_alternative<TextElement>(e)) return true;
    return false;
}

}

StyledLayout::StyledLayout(Options options)
    : options_(std::move(options))
{
    // Entry 0 is a null style, so a frame whose style is 0 makes style() return null.
    boxStyles_.emplace_back();
}

bool StyledLayout::RunKey::operator==(const RunKey& o) const
{
    // Exact, unlike Color's own comparison, so that equal keys hash alike.
    return font == o.font && color.r == o.color.r && color.g == o.color.g && color.b == o.color.b && color.a == o.color.a;
}

std::size_t StyledLayout::RunKeyHash::operator()(const RunKey& key) const
{
    // Mixes the family, the size and the four colour channels with a factor of 31, then puts bold
    // and italic into the two low bits.
    std::size_t h = std::hash<std::string>()(key.font.family);
    for (double v : { key.font.size, key.color.r, key.color.g, key.color.b, key.color.a })
        h = h * 31 + std::hash<double>()(v);
    return h * 4 + (key.font.bold ? 2 : 0) + (key.font.italic ? 1 : 0);
}

std::uint16_t StyledLayout::runStyle(const Font& font, const Color& color)
{
    RunKey key { font, color };
    if (auto it = runIndex_.find(key); it != runIndex_.end()) return it->second;
    // Once 65535 runs exist, a new key reuses the last run's index instead of outgrowing the
    // 16-bit frame field, and its text takes that run's font and colour.
    if (runs_.size() >= 0xFFFF) return static_cast<std::uint16_t>(runs_.size() - 1);
    runs_.push_back({ font, color, measurer_->ascent(font), measurer_->descent(font), {} });
    // -1 marks every ASCII advance as not yet measured; placeText fills each entry the first time
    // it is needed.
    runs_.back().ascii.fill(-1);
    const auto index = static_cast<std::uint16_t>(runs_.size() - 1);
    runIndex_.emplace(std::move(key), index);
    return index;
}

std::uint16_t StyledLayout::boxStyle(std::shared_ptr<const Style> style)
{
    if (!style) return 0;
    // Keyed by pointer, so one Style object gets one index, while equal but separate objects each
    // get their own.
    if (auto it = boxIndex_.find(style.get()); it != boxIndex_.end()) return it->second;
    // Once the table is full, a further style is dropped and its frame shows no style.
    if (boxStyles_.size() >= 0xFFFF) return 0;
    const auto index = static_cast<std::uint16_t>(boxStyles_.size());
    boxIndex_.emplace(style.get(), index);
    boxStyles_.push_back(std::move(style));
    return index;
}

std::shared_ptr<const Style> StyledLayout::styleOf(const StyledElement& element)
{
    // A styleFor callback replaces the whole lookup, including the element's own style.
    if (options_.styleFor) return options_.styleFor(element);
    if (element.style()) return element.style();
    if (element.className().empty()) return nullptr;
    // The sheet may make its styles afresh at each call: one look per class.
    auto it = classStyles_.find(element.className());
    // The result is cached even when it is null, so each class name reaches the sheet once per
    // layout.
    if (it == classStyles_.end()) it = classStyles_.emplace(element.className(), sheet_->style(element.className())).first;
    return it->second;
}

void StyledLayout::layout(const StyledNode* first)
{
    // The shared measurer and sheet are held while they are used.
    const auto sharedMeasurer = options_.measurer ? nullptr : TextMeasurer::shared();
    const auto sharedSheet = options_.styleSheet ? nullptr : StyleSheet::global();
    measurer_ = options_.measurer ? options_.measurer : sharedMeasurer.get();
    sheet_ = options_.styleSheet ? options_.styleSheet : sharedSheet.get();
    // A width of 0 or less becomes infinite.
    const double width = options_.width > 0 ? options_.width : kUnlimited;
    // The root block spans 0 to width with no box; right(), left() and endLine all read
    // blocks_.back(), so this block must exist before any node is placed.
    blocks_.push_back({ -1, 0, width, 0, 0, 0 });
    // The base run is the bottom of the run stack; enter pushes onto it and exit pops.
    runStack_.push_back(runStyle(options_.font, options_.textColor));

    const StyledNode* n = first;
    while (n) {
        bool descend = false;
        switch (n->kind()) {
        case StyledNode::Kind::Text: {
            const auto& text = static_cast<const StyledTextNode*>(n)->text();
            placeText(*n, text, runStack_.back(), false, 0);
            break;
        }
        case StyledNode::Kind::LineBreak:
            lineBreak();
            break;
        case StyledNode::Kind::Image:
            placeImage(*static_cast<const StyledImageNode*>(n));
            break;
        // Elements of every other kind. One with children is closed by the climb below; an empty
        // one is closed at once, so every enter is paired with an exit.
        default: {
            const auto& element = *static_cast<const StyledElement*>(n);
            enter(element);
            if (element.firstChild())
                descend = true;
            else
                exit(element);
        }
        }
        if (descend) {
            n = static_cast<const StyledElement*>(n)->firstChild();
            continue;
        }
        // On to the next sibling, closing the elements left on the way up.
        while (n && !n->nextSibling()) {
            n = n->parentNode();
            if (n) exit(*static_cast<const StyledElement*>(n));
        }
        if (n) n = n->nextSibling();
    }
    // Closes the last open line so that height_ includes it.
    endLine();
    height_ = y_;
    // Working state and caches are cleared, while runs_, boxStyles_, frames_, lines_ and buffer_
    // are kept because frames index into them.
    blocks_.clear();
    runStack_.clear();
    classStyles_.clear();
    runIndex_.clear();
    boxIndex_.clear();
    measurer_ = nullptr;
    sheet_ = nullptr;
}

void StyledLayout::enter(const StyledElement& element)
{
    auto style = styleOf(element);
    // A copy of the enclosing run, so bold inside italic keeps both.
    RunStyle run = runs_[runStack_.back()];
    switch (element.kind()) {
    case StyledNode::Kind::Bold:
        run.font.bold = true;
        break;
    case StyledNode::Kind::Italic:
        run.font.italic = true;
        break;
    case StyledNode::Kind::Link:
    case StyledNode::Kind::Button:
        run.font.bold = true;
        run.color = sheet_->linkTextColor();
        break;
    default:
        break;
    }
    // A style's first text element overrides what the kind set, one field at a time.
    if (style) {
        if (auto text = style->first<TextElement>()) {
            if (text->font) run.font = *text->font;
            if (text->color) run.color = *text->color;
        }
    }
    // Every element pushes a run, blocks included, and exit pops it.
    runStack_.push_back(runStyle(run.font, run.color));

    // Only blocks change geometry; an inline element changes only the run.
    if (element.kind() != StyledNode::Kind::Block) return;
    endLine();
    const Block& outer = blocks_.back();
    // Starts with the outer block's edges, no box and no insets.
    Block block { -1, outer.left, outer.right, 0, 0, outer.left };
    EdgeInsets insets;
    if (style && showsBox(*style)) {
        insets = style->contentInsets();
        StyledFrame box;
        box.kind = StyledFrame::Kind::Box;
        box.style = boxStyle(style);
        // box.line is the index of the next line to be made; exit sets endLine.
        box.line = box.endLine = static_cast<std::uint32_t>(lines_.size());
        box.node = &element;
        box.x = static_cast<float>(outer.left);
        box.y = static_cast<float>(y_);
        // The box's index is kept so that exit can fill in its width, height, endLine and
        // descendants.
        block.boxFrame = static_cast<std::int64_t>(frames_.size());
        frames_.push_back(box);
        // Moving lineStart_ past the box keeps endLine's baseline pass and addRun's merge away
        // from it.
        lineStart_ = frames_.size();
        // Deep nesting in a narrow width keeps some room for the text: the
        // box is drawn, but takes no more width.
        const double room = outer.right - outer.left;
        // For example, if M advances 8, the minimum is 32: with 100 of room and insets totalling
        // 80, 20 is left, so the content keeps the outer edges.
        const double minimum = 4 * measurer_->advance(U'M', runs_[runStack_.back()].font);
        if (room - insets.horizontal() >= minimum) {
            block.left = outer.left + insets.left;
            block.right = outer.right - insets.right;
        }
        // The insets are kept even when the edges were not narrowed, so the bottom padding and the
        // width reported outward still include them.
        block.rightInset = insets.right;
        block.bottomInset = insets.bottom;
        y_ += insets.top;
    }
    block.widest = block.left;
    blocks_.push_back(block);
    x_ = block.left;
    // A line break right at the start of the block makes no empty line.
    absorbBreak_ = true;
}

void StyledLayout::exit(const StyledElement& element)
{
    if (element.kind() == StyledNode::Kind::Block) {
        endLine();
        Block block = blocks_.back();
        blocks_.pop_back();
        y_ += block.bottomInset;
        if (block.boxFrame >= 0) {
            StyledFrame& box = frames_[static_cast<std::size_t>(block.boxFrame)];
            // With no width limit, the box spans its widest line plus its right inset (a widest of
            // 120 and an inset of 10 give 130); otherwise it reaches the enclosing block's right
            // edge.
            const double right = std::isinf(block.right) ? block.widest + block.rightInset : blocks_.back().right;
            box.width = static_cast<float>(std::max(0.0, right - box.x));
            box.height = static_cast<float>(y_ - box.y);
            box.endLine = static_cast<std::uint32_t>(lines_.size());
            // Counts the frames pushed after the box: a box at index 3 with 8 frames in all has 4
            // descendants.
            box.descendants = static_cast<std::uint32_t>(frames_.size() - static_cast<std::size_t>(block.boxFrame) - 1);
        }
        // Hands the inner block's extent outward so that an enclosing box without a width limit
        // grows to fit it.
        blocks_.back().widest = std::max(blocks_.back().widest, block.widest + block.rightInset);
        x_ = left();
        absorbBreak_ = true;
    }
    if (options_.suffix) {
        std::string extra = options_.suffix(element);
        if (!extra.empty()) {
            const auto base = static_cast<std::uint32_t>(buffer_.size());
            buffer_ += extra;
            // base shifts the offsets into buffer_, where text() looks up synthetic frames; for a
            // block, the suffix lands after the block has closed, in the outer block.
            placeText(element, std::string_view(buffer_).substr(base), runStack_.back(), true, base);
        }
    }
    // Popped only after the suffix, so the suffix is set in this element's run.
    runStack_.pop_back();
}

void StyledLayout::noteLineContent(double ascent, double descent)
{
    // A line's height is the tallest ascent plus the deepest descent among its content.
    lineAscent_ = std::max(lineAscent_, ascent);
    lineDescent_ = std::max(lineDescent_, descent);
    lineHasContent_ = true;
    absorbBreak_ = false;
}

void StyledLayout::addRun(const StyledNode& node, std::uint32_t from, std::uint32_t to, double width, std::uint16_t run, bool synthetic)
{
    if (to <= from) return;
    // Extends the line's last frame when it is the same run of the same text.
    if (frames_.size() > lineStart_) {
        StyledFrame& last = frames_.back();
        // For example, a frame holding bytes 0 to 5 and a new run of 5 to 9 of the same node and
        // run become one frame of 0 to 9, whose width is the sum of both.
        if (last.kind == StyledFrame::Kind::Text && last.node == &node && last.style == run && last.synthetic == synthetic
            && last.offset + last.length == from) {
            last.length = to - last.offset;
            last.width = static_cast<float>(last.width + width);
            x_ += width;
            noteLineContent(runs_[run].ascent, runs_[run].descent);
            return;
        }
    }
    StyledFrame frame;
    frame.kind = StyledFrame::Kind::Text;
    frame.synthetic = synthetic;
    frame.style = run;
    frame.line = frame.endLine = static_cast<std::uint32_t>(lines_.size());
    frame.offset = from;
    frame.length = to - from;
    frame.node = &node;
    frame.x = static_cast<float>(x_);
    frame.width = static_cast<float>(width);
    frame.height = static_cast<float>(runs_[run].ascent + runs_[run].descent);
    frames_.push_back(frame);
    x_ += width;
    noteLineContent(runs_[run].ascent, runs_[run].descent);
}

double StyledLayout::advance(RunStyle& run, std::string_view text, std::size_t offset, char32_t* cp, std::size_t* length) const
{
    // The decoded byte length lets the callers step over a multibyte character.
    const auto g = decodeUtf8At(text, offset);
    *cp = g.cp;
    *length = g.length;
    return measurer_->advance(g.cp, run.font);
}

void StyledLayout::placeText(const StyledNode& node, std::string_view text, std::uint16_t run, bool synthetic, std::uint32_t base)
{
    RunStyle& style = runs_[run];
    const std::size_t n = text.size();
    char32_t cp = 0;
    std::size_t length = 0;
    // ASCII, most of any text, from the run's table of advances.
    const auto step = [&](std::size_t offset) -> double {
        const auto byte = static_cast<unsigned char>(text[offset]);
        if (byte >= 0x80) return advance(style, text, offset, &cp, &length);
        cp = byte;
        length = 1;
        // Control characters of layout measure as blanks.
        const char32_t measured = isBlank(byte) ? U' ' : byte;
        // Indexed by byte; every layout control character shares the space's entry.
        double& known = style.ascii[measured];
        if (known < 0) known = measurer_->advance(measured, style.font);
        return known;
    };
    std::size_t i = 0;
    while (i < n) {
        // A stretch of blanks, then a word.
        std::size_t j = i;
        double blanks = 0;
        while (j < n) {
            const double w = step(j);
            if (!isBlank(cp)) break;
            blanks += w;
            j += length;
        }
        std::size_t k = j;
        double word = 0;
        while (k < n) {
            const double w = step(k);
            if (isBlank(cp)) break;
            word += w;
            k += length;
        }
        const double room = right() - x_;
        // For example, with 50 of room, 4 of blanks and a 40-wide word, 44 fits and both go into
        // one run.
        if (blanks + word <= room + kSlack) {
            addRun(node, base + static_cast<std::uint32_t>(i), base + static_cast<std::uint32_t>(k), blanks + word, run, synthetic);
            i = k;
            continue;
        }
        if (k == j) {
            // Blanks at the end of the text hang at the edge.
            addRun(node, base + static_cast<std::uint32_t>(i), base + static_cast<std::uint32_t>(j), std::max(0.0, room), run, synthetic);
            i = j;
            continue;
        }
        if (lineHasContent_) {
            // The word goes to the next line; the blanks before it go.
            endLine();
            // Jumping i to j drops the blanks instead of placing them.
            i = j;
            continue;
        }
        // An empty line: a word too long for any line is cut where it
        // fills the line (at least one character, so that nothing stalls),
        // and the rest goes on from the cut with what was measured, so that
        // a run without blanks (a pasted dump, CJK text) costs its length.
        std::size_t from = j;
        double rest = word;
        while (from < k) {
            const double room = right() - x_;
            if (rest <= room + kSlack) {
                addRun(node, base + static_cast<std::uint32_t>(from), base + static_cast<std::uint32_t>(k), rest, run, synthetic);
                break;
            }
            std::size_t cut = from;
            double used = 0;
            while (cut < k) {
                const double w = step(cut);
                // The check on cut > from lets the first character through even when it alone is
                // wider than the room.
                if (cut > from && used + w > room + kSlack) break;
                used += w;
                cut += length;
            }
            addRun(node, base + static_cast<std::uint32_t>(from), base + static_cast<std::uint32_t>(cut), used, run, synthetic);
            rest = std::max(0.0, rest - used);
            from = cut;
            // A line is ended only while characters remain, so the last piece stays on the open
            // line for whatever follows.
            if (from < k) endLine();
        }
        i = k;
    }
}

void StyledLayout::placeImage(const StyledImageNode& node)
{
    // Nodes are listed in layout order whenever needsImage holds for them.
    if (node.needsImage()) invalidImages_.push_back(const_cast<StyledImageNode*>(&node));
    auto style = styleOf(node);
    const EdgeInsets insets = style ? style->contentInsets() : EdgeInsets {};

    Size content { node.width(), node.height() };
    const double room = right() - left() - insets.horizontal();
    // The imageSize callback comes first; otherwise the image, or failing that the default image,
    // fills in any side that is 0.
    if (auto size = options_.imageSize ? options_.imageSize(node, std::max(0.0, room)) : std::nullopt) {
        content = *size;
    } else if (const auto& picture = node.image() ? node.image() : node.defaultImage()) {
        if (content.width <= 0) content.width = picture->width();
        if (content.height <= 0) content.height = picture->height();
    }
    content.width = std::max(0.0, content.width);
    content.height = std::max(0.0, content.height);
    // Scales down and keeps the aspect ratio: 400x300 in 200 of room becomes 200x150. A room of 0
    // or less leaves the size unchanged.
    if (content.width > room && room > 0) {
        content.height *= room / content.width;
        content.width = room;
    }
    const double boxWidth = content.width + insets.horizontal();
    const double boxHeight = content.height + insets.vertical();
    // A picture wraps only when something is already on the line; on an empty line it is placed
    // even if it is too wide.
    if (lineHasContent_ && x_ + boxWidth > right() + kSlack) endLine();

    StyledFrame frame;
    frame.kind = StyledFrame::Kind::Image;
    frame.style = boxStyle(std::move(style));
    frame.line = frame.endLine = static_cast<std::uint32_t>(lines_.size());
    frame.node = &node;
    frame.x = static_cast<float>(x_);
    frame.width = static_cast<float>(boxWidth);
    frame.height = static_cast<float>(boxHeight);
    frames_.push_back(frame);
    x_ += boxWidth;
    // The picture's whole height counts as ascent, so it stands on the baseline.
    noteLineContent(boxHeight, 0);
}

void StyledLayout::lineBreak()
{
    if (lineHasContent_) {
        endLine();
        return;
    }
    // At the start or end of a block the first break is absorbed; a second break makes an empty
    // line.
    if (absorbBreak_) {
        absorbBreak_ = false;
        return;
    }
    // The empty line takes the current run's ascent plus descent as its height.
    endLine(true);
}

void StyledLayout::endLine(bool makeEmpty)
{
    // Without content, only the x and the line start are reset, unless an empty line is requested.
    if (!lineHasContent_) {
        if (makeEmpty) {
            const RunStyle& run = runs_[runStack_.back()];
            const double h = run.ascent + run.descent;
            lines_.push_back({ static_cast<float>(y_), static_cast<float>(h), static_cast<std::uint32_t>(frames_.size()), 0 });
            y_ += h;
        }
        lineStart_ = frames_.size();
        x_ = left();
        return;
    }
    const double baseline = y_ + lineAscent_;
    for (std::size_t i = lineStart_; i < frames_.size(); ++i) {
        StyledFrame& f = frames_[i];
        if (f.kind == StyledFrame::Kind::Text)
            f.y = static_cast<float>(baseline - runs_[f.style].ascent);
        else
            f.y = static_cast<float>(baseline - f.height);
    }
    const double h = lineAscent_ + lineDescent_;
    lines_.push_back({ static_cast<float>(y_), static_cast<float>(h), static_cast<std::uint32_t>(lineStart_),
        static_cast<std::uint32_t>(frames_.size() - lineStart_) });
    Block& block = blocks_.back();
    // x_ is the right end of the line, which gives the block's widest extent for boxes without a
    // width limit.
    block.widest = std::max(block.widest, x_);
    y_ += h;
    x_ = block.left;
    lineStart_ = frames_.size();
    lineAscent_ = lineDescent_ = 0;
    lineHasContent_ = false;
}

std::string_view StyledLayout::text(const StyledFrame& frame) const
{
    if (frame.kind != StyledFrame::Kind::Text) return {};
    if (frame.synthetic) return std::string_view(buffer_).substr(frame.offset, frame.length);
    return std::string_view(static_cast<const StyledTextNode*>(frame.node)->text()).substr(frame.offset, frame.length);
}

const Font& StyledLayout::font(const StyledFrame& frame) const
{
    // Non-text frames get run 0, the base font and colour from the options.
    return runs_[frame.kind == StyledFrame::Kind::Text ? frame.style : 0].font;
}

const Color& StyledLayout::color(const StyledFrame& frame) const
{
    return runs_[frame.kind == StyledFrame::Kind::Text ? frame.style : 0].color;
}

const Style* StyledLayout::style(const StyledFrame& frame) const
{
    // For a text frame the style field is a run index, not a box index, so it returns null.
    if (frame.kind == StyledFrame::Kind::Text || frame.style >= boxStyles_.size()) return nullptr;
    return boxStyles_[frame.style].get();
}

Rect StyledLayout::imageContent(const StyledFrame& frame) const
{
    const Style* s = style(frame);
    return frame.bounds().inset(s ? s->contentInsets() : EdgeInsets {});
}

const StyledFrame* StyledLayout::hitTest(Point point) const
{
    // A box is pushed before its content, so later boxes are nested deeper; the first text or
    // picture frame at the point wins outright.
    const StyledFrame* box = nullptr;
    for (const auto& f : frames_) {
        if (!f.bounds().contains(point)) continue;
        if (f.kind != StyledFrame::Kind::Box) return &f;
        box = &f;
    }
    return box;
}

const StyledFrame* StyledLayout::frameForNode(const StyledNode& node) const
{
    for (const auto& f : frames_)
        if (f.node == &node || (node.isElement() && f.node->isDescendantOf(node))) return &f;
    return nullptr;
}

void StyledLayout::draw(Point origin, StyledPainter& painter) const
{
    // Drawing follows frame order, so each box is drawn before its content.
    for (const auto& f : frames_) {
        const Rect bounds = f.bounds().offset(origin.x, origin.y);
        switch (f.kind) {
        case StyledFrame::Kind::Box:
            if (const Style* s = style(f)) painter.drawBox(f, *s, bounds);
            break;
        case StyledFrame::Kind::Text:
            painter.drawText(f, text(f), font(f), color(f), bounds);
            break;
        case StyledFrame::Kind::Image:
            painter.drawImage(f, static_cast<const StyledImageNode&>(*f.node), style(f), bounds,
                imageContent(f).offset(origin.x, origin.y));
            break;
        }
    }
}

}
