/*
 * Turns a kit::Window's controllers and views into a Frame of text: header, body and footer, with
 * boxes stacked on top. render picks the base screen and the layers above it, then renders each
 * one, and only the layer that takes input is interactive. Only that layer's links, fields,
 * controls and claimed table go into frame_ through the callbacks that drawers make while drawing.
 * When measuring_ is set, those callbacks return numbers without recording anything. Views are
 * gathered depth-first into Blocks, sorted into reading order, and laid out with side-by-side
 * views sharing lines.
 */
#include "console/presenter/FrameRenderer.h"

#include "console/drawers/ControlDrawers.h"
#include "console/drawers/Drawers.h"
#include "console/text/Lines.h"
#include "console/frame/ViewRenderers.h"

#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/ErrorView.h"
#include "kit/ui/ImagePickerController.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PostController.h"
#include "kit/ui/Popover.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TabBarItem.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/TableView.h"
#include "kit/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace console {

// A drawn view together with its vertical extent in points and its left edge, which layout uses to
// order and group it.
struct FrameRenderer::Block {
    double top = 0;
    double bottom = 0;
    double left = 0;
    // Loading and error messages come before the content they cover.
    bool notice = false;
    // Lists and pages take whole lines of their own.
    bool alone = false;
    std::vector<TextLine> lines;
};

namespace {

// On a phone every modal covers; on a tablet only full-screen and current-context styles do.
bool covers(const kit::ViewController& modal)
{
    // As the window decides: sheets leave the screen below visible on the tablet.
    auto style = modal.modalPresentationStyle();
    return !kit::Device::current().isTablet() || style == kit::ModalPresentationStyle::FullScreen
        || style == kit::ModalPresentationStyle::CurrentContext;
}

// The item a tab shows: its own, or for a navigation controller whose item
// was never set up, the one of the screen at its root.
std::shared_ptr<kit::TabBarItem> tabItemFor(kit::ViewController& vc)
{
    // Recurses down through nested navigation controllers until it reaches a screen with an item
    // that is set up, or one with no root.
    const auto& own = vc.tabBarItem();
    if (auto nav = dynamic_cast<kit::NavigationController*>(&vc); nav && nav->rootViewController() && own->title().empty()
        && !own->badgeValue() && vc.title().empty())
        return tabItemFor(*nav->rootViewController());
    return own;
}

}

// Width is held to at least 20 columns, and a non-positive scale becomes 1 so columnsFor never
// divides by zero.
FrameRenderer::FrameRenderer(State state, int width, double pointsPerColumn)
    : state_(state)
    , width_(std::max(width, 20))
    , pointsPerColumn_(pointsPerColumn > 0 ? pointsPerColumn : 1)
{
    Drawers::install();
}

int FrameRenderer::columnsFor(double points) const
{
    // Rounds halves away from zero: 100 points at 8 per column is 12.5, which becomes 13.
    return static_cast<int>(std::lround(points / pointsPerColumn_));
}

int FrameRenderer::addLink(std::string url, std::weak_ptr<kit::WebView> page)
{
    // Returns 0 (no number) outside the layer taking input. Numbers are 1-based positions in
    // frame_.links, and linksCounted_ counts even while measuring.
    if (!interactive_)
        return 0;
    ++linksCounted_;
    // A number as wide as the real one will likely be.
    if (measuring_)
        return static_cast<int>(frame_.links.size()) + 1;
    frame_.links.push_back({ std::move(url), std::move(page), {} });
    return static_cast<int>(frame_.links.size());
}

int FrameRenderer::addLink(std::string url, std::function<std::string(const std::shared_ptr<kit::TableView>& list)> follow)
{
    const int number = addLink(std::move(url));
    // The follow action is attached only when the link was really recorded.
    if (number > 0 && !measuring_)
        frame_.links.back().follow = std::move(follow);
    return number;
}

void FrameRenderer::skipLinks(int count)
{
    if (!interactive_ || measuring_ || count <= 0)
        return;
    // Numbers without a link: following one says it is not on the screen.
    frame_.links.resize(frame_.links.size() + static_cast<std::size_t>(count));
}

// Numbers fields from 1 the same way addLink numbers links; a null field gets 0.
int FrameRenderer::addField(const std::shared_ptr<kit::View>& field)
{
    if (!interactive_ || !field)
        return 0;
    if (measuring_)
        return static_cast<int>(frame_.fields.size()) + 1;
    frame_.fields.push_back(field);
    return static_cast<int>(frame_.fields.size());
}

void FrameRenderer::addControl(FrameControl control)
{
    if (interactive_ && !measuring_)
        frame_.controls.push_back(std::move(control));
}

bool FrameRenderer::isFocused(const kit::Object& field) const
{
    // Compares identity with the focused object held weakly in state_.
    return interactive_ && state_.focus.lock().get() == &field;
}

// Boxes made while drawing a layer are moved into frame_.boxes right after that layer's own box.
void FrameRenderer::addBox(std::vector<TextLine> box)
{
    if (!measuring_)
        progressBoxes_.push_back(std::move(box));
}

bool FrameRenderer::claimRows(const std::shared_ptr<kit::TableView>& table, std::vector<int> sectionRows, int cursor)
{
    // Only the first table drawn in an interactive layer is claimed; render resets tableTaken_.
    if (!interactive_ || tableTaken_)
        return false;
    tableTaken_ = true;
    frame_.table = table;
    frame_.sectionRows = std::move(sectionRows);
    frame_.cursor = cursor;
    return true;
}

void FrameRenderer::offerRetry(const std::shared_ptr<kit::ErrorView>& notice)
{
    if (interactive_ && !measuring_)
        frame_.retry = notice;
}

int FrameRenderer::markRow(const kit::IndexPath& indexPath, int number)
{
    // The row's first line starts at -1 and its count at 0 until markRows finds lines carrying
    // this mark; the mark is the row's 1-based position.
    frame_.rows.push_back({ indexPath, number, -1, 0 });
    return static_cast<int>(frame_.rows.size());
}

// The window

Frame FrameRenderer::render(const kit::Window& window)
{
    // Starts from an empty frame for each render.
    frame_ = Frame {};
    frame_.width = width_;
    tableTaken_ = false;

    auto alert = window.topAlert();
    auto sheet = window.topActionSheet();
    auto popover = window.topPopover();

    // The screen that fills the window, and the sheets above it that leave it visible.
    std::shared_ptr<kit::ViewController> base = window.rootViewController();
    std::vector<std::shared_ptr<kit::ViewController>> above;
    const auto& modals = window.modalViewControllers();
    // Walks the modals from the top down: the first one that covers becomes the base, and the ones
    // above it stay in bottom-to-top order. If none covers, the root stays the base.
    for (std::size_t i = modals.size(); i > 0; --i) {
        if (covers(*modals[i - 1])) {
            base = modals[i - 1];
            break;
        }
        above.insert(above.begin(), modals[i - 1]);
    }

    enum class Layer { Base, Above, Popover, Sheet, Alert };
    // The highest layer present takes input: an alert over a sheet over a popover over the topmost
    // uncovering modal.
    const Layer input = alert ? Layer::Alert : sheet ? Layer::Sheet : popover ? Layer::Popover : !above.empty() ? Layer::Above : Layer::Base;

    // The base screen is interactive only when nothing above it takes input.
    interactive_ = input == Layer::Base;
    auto screen = renderController(base, width_);
    if (!base)
        screen.body.emplace_back(kit::localized("Nothing to show yet."), TextAttr::faint());
    frame_.header = std::move(screen.header);
    frame_.body = std::move(screen.body);
    frame_.footer = std::move(screen.footer);
    // Boxes registered while drawing the base (progress overlays) come before any layer's box.
    for (auto& box : progressBoxes_)
        frame_.boxes.push_back(std::move(box));
    progressBoxes_.clear();

    for (std::size_t i = 0; i < above.size(); ++i) {
        // Of the uncovering modals, only the topmost can be interactive, and only when no popover,
        // sheet or alert is up.
        interactive_ = input == Layer::Above && i + 1 == above.size();
        frame_.boxes.push_back(controllerBox(above[i], {}, boxWidth()));
        for (auto& box : progressBoxes_)
            frame_.boxes.push_back(std::move(box));
        progressBoxes_.clear();
    }
    if (popover && popover->contentViewController()) {
        interactive_ = input == Layer::Popover;
        frame_.boxes.push_back(controllerBox(popover->contentViewController(), {}, boxWidth()));
        for (auto& box : progressBoxes_)
            frame_.boxes.push_back(std::move(box));
        progressBoxes_.clear();
    }
    if (sheet) {
        interactive_ = input == Layer::Sheet;
        frame_.sheet = sheet;
        frame_.boxes.push_back(sheetBox(*sheet, boxWidth()));
    }
    if (alert) {
        // An alert is always the input layer when present.
        interactive_ = true;
        frame_.alert = alert;
        frame_.boxes.push_back(alertBox(*alert, boxWidth()));
    }
    // Runs after every body line exists, because the row marks refer to frame_.body.
    markRows();
    return std::move(frame_);
}

// Each row spans from the first to the last body line carrying its mark, including any lines
// between them. caretLine ends up as the last line that has a caret. Marks out of range are
// ignored.
void FrameRenderer::markRows()
{
    for (int i = 0; i < static_cast<int>(frame_.body.size()); ++i) {
        if (frame_.body[static_cast<std::size_t>(i)].hasCaret())
            frame_.caretLine = i;
        const int mark = frame_.body[static_cast<std::size_t>(i)].mark();
        if (mark <= 0 || mark > static_cast<int>(frame_.rows.size()))
            continue;
        auto& row = frame_.rows[static_cast<std::size_t>(mark - 1)];
        if (row.firstLine < 0)
            row.firstLine = i;
        row.lineCount = i - row.firstLine + 1;
    }
}

int FrameRenderer::boxWidth() const
{
    // For 80 columns this gives min(72, 64) = 64; for 40 it gives 32; for 20 it gives 12, which is
    // raised to 16.
    return std::max(16, std::min(width_ - 8, 64));
}

// Controllers and bars

FrameRenderer::ScreenLines FrameRenderer::renderController(const std::shared_ptr<kit::ViewController>& vc, int width)
{
    ScreenLines out;
    // A null controller draws nothing, which render answers with its "Nothing to show yet." line.
    if (!vc)
        return out;
    if (auto nav = std::dynamic_pointer_cast<kit::NavigationController>(vc)) {
        out = renderController(nav->topViewController(), width);
        if (!nav->isNavigationBarHidden()) {
            auto bar = navigationBar(*nav, width);
            // The navigation bar goes above any header lines the top screen made itself.
            out.header.insert(out.header.begin(), bar.begin(), bar.end());
        }
        // The top screen's toolbar items, while the controller shows its toolbar.
        if (auto top = nav->topViewController(); top && !nav->isToolbarHidden() && !top->toolbarItems().empty()) {
            // A temporary Toolbar carrying the top screen's items lets the toolbar drawer make the
            // bar.
            auto toolbar = std::make_shared<kit::Toolbar>();
            toolbar->setItems(top->toolbarItems());
            auto bar = drawView(*toolbar, width);
            out.footer.insert(out.footer.begin(), bar.begin(), bar.end());
        }
        // Here a picture also comes from any file the user names.
        if (std::dynamic_pointer_cast<kit::ImagePickerController>(nav))
            for (auto& l : lines::wrapped(kit::localized("Or type: picture PATH (a JPEG, PNG or GIF file)"), width, TextAttr::faint()))
                out.footer.push_back(std::move(l));
        return out;
    }
    if (auto tabs = std::dynamic_pointer_cast<kit::TabBarController>(vc)) {
        out = renderController(tabs->selectedViewController(), width);
        // A progress shown over the tabs themselves (a forum signing in at
        // start, before it has tabs): its box, or a slow start is a blank
        // screen.
        if (tabs->isViewLoaded())
            for (const auto& view : tabs->view()->subviews())
                if (auto progress = std::dynamic_pointer_cast<kit::ProgressOverlay>(view); progress && progress->isShown())
                    drawView(*progress, width);
        if (!tabs->isTabBarHidden()) {
            auto bar = tabBar(*tabs, width);
            out.footer.insert(out.footer.end(), bar.begin(), bar.end());
        }
        return out;
    }
    // A view not yet loaded leaves the body empty rather than loading it.
    if (vc->isViewLoaded())
        out.body = drawView(*vc->view(), width);
    // The text editor comes up on its own, with its Cancel and Done, and
    // says what Done does with the text.
    if (auto editor = std::dynamic_pointer_cast<kit::PostController>(vc); editor && !vc->navigationController()) {
        // Without a navigation controller the bar has no back button, only the editor's own items.
        auto bar = navigationBar(*editor, nullptr, width);
        out.header.insert(out.header.begin(), bar.begin(), bar.end());
        for (auto& l : lines::wrapped(kit::localized("Done (Esc, then s or ]) keeps this text; Cancel (Esc, then Esc) leaves the one before."), width, TextAttr::faint()))
            out.footer.push_back(std::move(l));
    }
    return out;
}

std::vector<TextLine> FrameRenderer::navigationBar(kit::NavigationController& nav, int width)
{
    auto top = nav.topViewController();
    // Without a top screen the bar is only a rule.
    if (!top)
        return { lines::rule(width) };
    return navigationBar(*top, &nav, width);
}

std::vector<TextLine> FrameRenderer::navigationBar(kit::ViewController& top, kit::NavigationController* nav, int width)
{
    auto& item = top.navigationItem();
    TextLine left;
    TextLine right;
    bool backButton = false;
    if (const auto& l = item.leftBarButtonItem(); l && !l->isSpace()) {
        left = ControlDrawers::barItemText(*l, *this);
        addControl({ FrameControl::Kind::BarButton, l->displayTitle(), l });
    } else if (nav && nav->showsBackButton() && !item.hidesBackButton()) {
        auto& stack = nav->viewControllers();
        std::string back;
        if (stack.size() >= 2) {
            const auto& prev = stack[stack.size() - 2];
            if (const auto& b = prev->navigationItem().backBarButtonItem(); b && !b->title().empty())
                back = b->title();
            else if (!prev->navigationItem().title().empty())
                back = prev->navigationItem().title();
            else
                back = prev->title();
        }
        left = TextLine("< " + (back.empty() ? kit::localized("Back") : back));
        backButton = true;
    }
    if (const auto& r = item.rightBarButtonItem(); r && !r->isSpace()) {
        right = ControlDrawers::barItemText(*r, *this);
        addControl({ FrameControl::Kind::BarButton, r->displayTitle(), r });
    }
    TextLine title;
    if (item.titleView() && !item.titleView()->isHidden()) {
        auto lines = drawView(*item.titleView(), std::max(8, width / 2));
        if (!lines.empty())
            title = lines.front().trimmedRight();
    } else {
        std::string text = item.title().empty() ? top.title() : item.title();
        // The text editor has no title of its own; it only ever writes captions.
        if (text.empty() && dynamic_cast<kit::PostController*>(&top))
            text = kit::localized("Caption");
        title = TextLine(text, TextAttr::strong());
    }

    // A back title that would push the title off its centre says "Back",
    // as the platform's did.
    if (backButton && !title.empty()
        && left.width() + 1 > (width - std::min(title.width(), width / 2)) / 2)
        left = TextLine("< " + kit::localized("Back"));
    TextLine line = left;
    const int leftEnd = left.width();
    const int rightStart = width - right.width();
    // For 80 columns, a 6-column left and an 8-column right give rightStart 72 and room 72 - 6 - 1
    // - 1 = 64.
    int room = rightStart - leftEnd - (left.empty() ? 0 : 1) - (right.empty() ? 0 : 1);
    if (room > 0 && !title.empty()) {
        // A title too long for the bar ends in "…", as cut labels do.
        TextLine t = title.width() > room ? lines::shortened(title.plain(), room, TextAttr::strong()) : title;
        // The title is centred, then pushed right of the left item and left of the right item;
        // when those conflict the last clamp wins, keeping it clear of the right item.
        int at = (width - t.width()) / 2;
        at = std::max(at, leftEnd + (left.empty() ? 0 : 1));
        at = std::min(at, rightStart - (right.empty() ? 0 : 1) - t.width());
        line.overlay(at, t);
    }
    if (!right.empty())
        line.overlay(std::max(rightStart, leftEnd + 1), right);
    return { line.clipped(width), lines::rule(width) };
}

std::vector<TextLine> FrameRenderer::tabBar(kit::TabBarController& tabs, int width)
{
    // Each tab shows the key that chooses it (F1 to F10); the bar keeps to
    // one line: titles give way first (the tab showing keeps its own), then
    // the bar scrolls to the tab showing.
    struct Piece {
        std::string key;
        std::string title;
        std::string badge;
        bool selected = false;
        bool enabled = true;
    };
    std::vector<Piece> pieces;
    const auto& vcs = tabs.viewControllers();
    for (int i = 0; i < static_cast<int>(vcs.size()); ++i) {
        const auto item = tabItemFor(*vcs[static_cast<std::size_t>(i)]);
        Piece piece;
        // Only the first ten tabs get a function key; later ones show a title alone.
        piece.key = i < 10 ? "F" + std::to_string(i + 1) + " " : std::string();
        piece.title = item->title();
        if (item->badgeValue() && !item->badgeValue()->empty())
            piece.badge = " (" + *item->badgeValue() + ")";
        piece.selected = i == tabs.selectedIndex();
        piece.enabled = item->isEnabled();
        pieces.push_back(std::move(piece));
        addControl({ FrameControl::Kind::Tab, item->title(), tabs.shared_from_this(), i });
    }
    auto draw = [](const Piece& p, int titleWidth) {
        // The selected tab never shortens its title; the others shorten to titleWidth.
        const int room = p.selected ? TextLine::columns(p.title) : titleWidth;
        TextLine text(p.key);
        text.append(TextLine::columns(p.title) > room ? lines::shortened(p.title, room) : TextLine(p.title));
        text.append(p.badge);
        TextLine piece = p.selected ? TextLine("[").append(text).append("]") : text;
        piece.addAttr(p.selected ? TextAttr::strong() : TextAttr {});
        if (!p.enabled)
            piece.addAttr(TextAttr::faint());
        return piece;
    };
    auto join = [&](int titleWidth, std::size_t from, std::size_t to) {
        TextLine line;
        for (std::size_t i = from; i < to; ++i) {
            if (!line.empty())
                line.append(" ");
            line.append(draw(pieces[i], titleWidth));
        }
        return line;
    };
    int longest = 1;
    for (const auto& p : pieces)
        longest = std::max(longest, TextLine::columns(p.title));
    // Titles go down to their first letter before any tab's key scrolls out
    // of the bar: every F-key shows at 80 columns.
    constexpr int kShortest = 2;
    // Tries every title width from the longest down to 2, and keeps the first line that fits. If
    // even width 2 is too wide, the bar scrolls.
    for (int titleWidth = longest; titleWidth >= kShortest; --titleWidth) {
        TextLine line = join(titleWidth, 0, pieces.size());
        if (line.width() <= width || titleWidth == kShortest) {
            if (line.width() <= width)
                return { lines::rule(width), line };
            break;
        }
    }
    // Scrolled: as many tabs around the one showing as fit, with "<" and ">"
    // where more are.
    const auto selected = static_cast<std::size_t>(std::clamp(tabs.selectedIndex(), 0, std::max(0, static_cast<int>(pieces.size()) - 1)));
    std::size_t from = selected;
    std::size_t to = std::min(pieces.size(), selected + 1);
    auto fits = [&](std::size_t f, std::size_t t) {
        // Two columns are reserved on each side where "< " or " >" will show.
        return join(kShortest, f, t).width() + (f > 0 ? 2 : 0) + (t < pieces.size() ? 2 : 0) <= width;
    };
    // Grows the window one tab to the right and then one to the left on each pass, stopping when
    // neither side fits.
    for (bool grew = true; grew;) {
        grew = false;
        if (to < pieces.size() && fits(from, to + 1)) {
            ++to;
            grew = true;
        }
        if (from > 0 && fits(from - 1, to)) {
            --from;
            grew = true;
        }
    }
    TextLine line(from > 0 ? "< " : "");
    line.append(join(kShortest, from, to));
    if (to < pieces.size())
        line.append(" >");
    return { lines::rule(width), line.clipped(width) };
}

// Views in reading order

std::vector<TextLine> FrameRenderer::drawView(kit::View& view, int width)
{
    std::vector<Block> blocks;
    const int saved = width_;
    // Views place themselves in points; the width in columns bounds them.
    width_ = width;
    collect(view, 0, 0, blocks);
    width_ = saved;
    return layout(std::move(blocks), width);
}

void FrameRenderer::collect(kit::View& view, double x, double y, std::vector<Block>& out)
{
    // A hidden or nearly transparent view is skipped together with all of its subviews.
    if (view.isHidden() || view.alpha() <= 0.01)
        return;
    const kit::Rect& f = view.frame();
    const int col = std::clamp(columnsFor(x), 0, std::max(0, width_ - 1));
    // A view without a width takes the rest of the line; every view gets at least one column and
    // never runs past the right edge.
    const int cols = std::max(1, std::min(f.width > 0 ? columnsFor(f.width) : width_, width_ - col));
    // A view that a renderer draws is a leaf: its subviews are not visited, and a drawing with no
    // lines leaves no block.
    if (auto drawing = ViewRenderers::draw(view, cols, *this)) {
        if (drawing->lines.empty())
            return;
        Block block;
        block.top = y;
        block.bottom = y + f.height;
        block.left = drawing->alone ? 0 : x;
        block.alone = drawing->alone;
        block.notice = drawing->notice;
        block.lines = std::move(drawing->lines);
        out.push_back(std::move(block));
        return;
    }
    for (const auto& sub : view.subviews())
        collect(*sub, x + sub->frame().x, y + sub->frame().y, out);
}

std::vector<TextLine> FrameRenderer::layout(std::vector<Block> blocks, int width)
{
    // Tops within half a point count as one row; within it, notices come first, then views from
    // left to right.
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) {
        if (std::abs(a.top - b.top) > 0.5)
            return a.top < b.top;
        if (a.notice != b.notice)
            return a.notice;
        return a.left < b.left;
    });
    std::vector<TextLine> out;
    std::size_t i = 0;
    while (i < blocks.size()) {
        if (blocks[i].alone) {
            for (auto& l : blocks[i].lines)
                out.push_back(std::move(l));
            ++i;
            continue;
        }
        // Views side by side (overlapping from top to bottom) share lines.
        std::vector<Block*> group { &blocks[i] };
        double bottom = blocks[i].bottom;
        std::size_t j = i + 1;
        // A block joins the group while it starts above the group's lowest bottom, so views
        // overlapping vertically share lines; a block that stands alone ends the group.
        while (j < blocks.size() && !blocks[j].alone && blocks[j].top < bottom - 0.5) {
            group.push_back(&blocks[j]);
            bottom = std::max(bottom, blocks[j].bottom);
            ++j;
        }
        std::stable_sort(group.begin(), group.end(), [](const Block* a, const Block* b) { return a->left < b->left; });
        std::vector<int> starts;
        int end = 0;
        std::size_t rows = 0;
        for (std::size_t k = 0; k < group.size(); ++k) {
            int w = 0;
            for (const auto& l : group[k]->lines)
                w = std::max(w, l.width());
            // A view against the right edge whose text is wider than its frame
            // moves left rather than being cut, when there is room.
            int at = std::clamp(columnsFor(group[k]->left), 0, std::max(0, width - w));
            // Keeps one blank column after the previous view: if that view ends at 30, the next
            // starts at 31 or later.
            if (k > 0 && at < end + 1)
                at = end + 1;
            starts.push_back(at);
            end = at + w;
            rows = std::max(rows, group[k]->lines.size());
        }
        for (std::size_t r = 0; r < rows; ++r) {
            TextLine line;
            for (std::size_t k = 0; k < group.size(); ++k) {
                if (r >= group[k]->lines.size())
                    continue;
                const TextLine& part = group[k]->lines[r];
                line.overlay(starts[k], part);
                // A line keeps a table row's mark from whichever part carries one.
                if (part.mark())
                    line.setMark(part.mark());
            }
            out.push_back(line.clipped(width));
        }
        i = j;
    }
    return out;
}

// Boxes on top

std::vector<TextLine> FrameRenderer::alertBox(kit::AlertView& alert, int width)
{
    // The title and message come first, each followed by a blank line, then any text fields and
    // the buttons.
    std::vector<TextLine> inner;
    if (!alert.title().empty())
        for (auto& l : lines::wrapped(alert.title(), width, TextAttr::strong()))
            inner.push_back(l);
    if (!alert.message().empty()) {
        if (!inner.empty())
            inner.emplace_back();
        for (auto& l : lines::wrapped(alert.message(), width))
            inner.push_back(l);
    }
    const auto fields = alert.textFields();
    if (!fields.empty())
        inner.emplace_back();
    for (const auto& field : fields)
        for (auto& l : drawView(*field, width))
            inner.push_back(l);
    inner.emplace_back();
    TextLine buttons;
    for (int i = 0; i < alert.numberOfButtons(); ++i) {
        TextLine piece("[" + std::to_string(i + 1) + " " + alert.buttonTitleAtIndex(i) + "]",
            i == alert.cancelButtonIndex() ? TextAttr {} : TextAttr::strong());
        // Buttons are numbered from 1 and set two columns apart, wrapping to a new line when the
        // next one would pass the width. The cancel button is plain and the others are strong.
        if (!buttons.empty() && buttons.width() + 2 + piece.width() > width) {
            inner.push_back(buttons);
            buttons = TextLine();
        }
        if (!buttons.empty())
            buttons.append("  ");
        buttons.append(piece);
    }
    if (!buttons.empty())
        inner.push_back(buttons);
    return lines::boxed(inner, width);
}

std::vector<TextLine> FrameRenderer::sheetBox(kit::ActionSheet& sheet, int width)
{
    std::vector<TextLine> inner;
    if (!sheet.title().empty()) {
        for (auto& l : lines::wrapped(sheet.title(), width, TextAttr::strong()))
            inner.push_back(l);
        inner.emplace_back();
    }
    // A sheet's own controls (a wheel with its Done and Cancel) come above its
    // buttons, scaled so that the sheet's width fits the box.
    if (const auto& content = sheet.existingContentView(); content && !content->isHidden()) {
        const double span = sheet.bounds().width > 0 ? sheet.bounds().width : width * pointsPerColumn_;
        const double saved = pointsPerColumn_;
        // Raises points per column (never lowers it) so the sheet's width fits the box: a
        // 320-point sheet in 40 columns draws at 8 points per column. The old scale is restored
        // afterwards.
        pointsPerColumn_ = std::max(saved, span / std::max(1, width));
        for (auto& l : drawView(*content, width))
            inner.push_back(std::move(l));
        pointsPerColumn_ = saved;
    }
    // Buttons are numbered from 1, one per line, with the destructive one strong.
    for (int i = 0; i < sheet.numberOfButtons(); ++i)
        inner.emplace_back("[" + std::to_string(i + 1) + " " + sheet.buttonTitleAtIndex(i) + "]",
            i == sheet.destructiveButtonIndex() ? TextAttr::strong() : TextAttr {});
    return lines::boxed(inner, width);
}

std::vector<TextLine> FrameRenderer::controllerBox(const std::shared_ptr<kit::ViewController>& vc, const std::string& title, int width)
{
    auto screen = renderController(vc, width);
    std::vector<TextLine> inner;
    if (!title.empty())
        inner.emplace_back(title, TextAttr::strong());
    for (auto* part : { &screen.header, &screen.body, &screen.footer })
        for (auto& l : *part) {
            // Row marks belong to the body's rows only.
            l.setMark(0);
            inner.push_back(std::move(l));
        }
    // A controller that draws nothing still gets a box with one blank line.
    if (inner.empty())
        inner.emplace_back();
    return lines::boxed(inner, width);
}

}
