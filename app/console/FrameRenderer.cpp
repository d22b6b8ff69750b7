/*
 * Turns a window into a Frame of text lines. render takes the screen that fills the window and
 * draws it as header, body and footer, then draws the modal screens, popover, action sheet and
 * alert above it as centred boxes. Views are walked by collect, each becoming a Block placed by
 * its frame in points; layout sorts the blocks into reading order and puts blocks that overlap
 * vertically onto shared lines. Only the layer that takes input is interactive: there, links,
 * fields, controls and the first table's rows are numbered into frame_. Progress overlays are set
 * aside in progressBoxes_ and pushed as boxes right after the layer that held them. markRows runs
 * last and maps row marks on body lines to line ranges.
 */
#include "console/FrameRenderer.h"

#include "console/CellMeasurer.h"
#include "console/DetachedCells.h"
#include "console/HtmlText.h"
#include "console/TableCursors.h"
#include "console/ViewRenderers.h"
#include "console/WebPageLoader.h"

#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/ActivityLabel.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/ErrorView.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/Popover.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/SearchBar.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TabBarItem.h"
#include "kit/ui/TabItem.h"
#include "kit/ui/TabStrip.h"
#include "kit/ui/TableControlItem.h"
#include "kit/ui/TableItem.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace console {

// One view's lines with where the view sat, in points relative to the view that renderView started
// from; layout sorts and groups blocks by these values.
struct FrameRenderer::Block {
    double top = 0;
    double bottom = 0;
    double left = 0;
    // Loading and error messages come before the content they cover.
    int priority = 1;
    // Lists and pages take whole lines of their own.
    bool alone = false;
    std::vector<TextLine> lines;
};

namespace {

// Only bold and italic carry over from the font; its size and face have no terminal counterpart
// here.
TextAttr attrForFont(const kit::Font& font)
{
    TextAttr a;
    a.bold = font.bold;
    a.italic = font.italic;
    return a;
}

// Colours that say something; greys only dim, black is the default.
void colourInto(TextAttr& attr, const kit::Color& colour)
{
    // Channels within 0.12 of each other count as grey. Mid greys (brightest channel above 0.3 and
    // below 0.95) dim the text, while near-black and near-white change nothing. Example: (0.5,
    // 0.5, 0.5) dims, (0.1, 0.1, 0.1) stays plain, (0.9, 0.2, 0.2) keeps its colour.
    const double hi = std::max({ colour.r, colour.g, colour.b });
    const double lo = std::min({ colour.r, colour.g, colour.b });
    if (hi - lo < 0.12) {
        if (hi > 0.3 && hi < 0.95)
            attr.dim = true;
        return;
    }
    attr.colour = colour;
}

std::string baseName(const std::string& path)
{
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    if (auto at = name.find('@'); at != std::string::npos && at > 0)
        name.erase(at);
    return name;
}

bool covers(const kit::ViewController& modal)
{
    // As the window decides: sheets leave the screen below visible on the tablet.
    auto style = modal.modalPresentationStyle();
    // Every modal covers except on a tablet, where only full-screen and current-context
    // presentations do.
    return !kit::Device::current().isTablet() || style == kit::ModalPresentationStyle::FullScreen
        || style == kit::ModalPresentationStyle::CurrentContext;
}

// The item a tab shows: its own, or for a navigation controller whose item
// was never set up, the one of the screen at its root.
std::shared_ptr<kit::TabBarItem> tabItemFor(kit::ViewController& vc)
{
    const auto& own = vc.tabBarItem();
    // The recursion follows nested navigation controllers down until one has a title, a badge or
    // no root.
    if (auto nav = dynamic_cast<kit::NavigationController*>(&vc); nav && nav->rootViewController() && own->title().empty()
        && !own->badgeValue() && vc.title().empty())
        return tabItemFor(*nav->rootViewController());
    return own;
}

TextLine rule(int width)
{
    // A negative width gives an empty rule rather than a bad length.
    return TextLine(std::string(static_cast<std::size_t>(std::max(width, 0)), '-'), TextAttr::faint());
}

std::vector<TextLine> wrapped(const std::string& text, int width, TextAttr attr = {})
{
    std::vector<TextLine> out;
    for (const auto& line : CellMeasurer::wrapColumns(text, width))
        out.emplace_back(line, attr);
    return out;
}

std::string progressBar(double progress, int width)
{
    // Clamping keeps filled between 0 and width. Example: 0.42 at width 10 gives lround(4.2) = 4
    // marks, "[####      ] 42%". Callers give width w-7 so that the brackets, the space and "100%"
    // fit in w.
    progress = std::clamp(progress, 0.0, 1.0);
    const int filled = static_cast<int>(std::lround(progress * width));
    return "[" + std::string(static_cast<std::size_t>(filled), '#') + std::string(static_cast<std::size_t>(width - filled), ' ')
        + "] " + std::to_string(static_cast<int>(std::lround(progress * 100))) + "%";
}

}

// The width is at least 20 columns. A non-positive points-per-column becomes 1, so columnsFor
// never divides by zero or flips sign.
FrameRenderer::FrameRenderer(State state, int width, double pointsPerColumn)
    : state_(state)
    , width_(std::max(width, 20))
    , pointsPerColumn_(pointsPerColumn > 0 ? pointsPerColumn : 1)
{
}

int FrameRenderer::columnsFor(double points) const
{
    // Rounds to the nearest column, halves away from zero. Example: at 8 points per column, 100
    // points is 12.5 and gives 13.
    return static_cast<int>(std::lround(points / pointsPerColumn_));
}

int FrameRenderer::addLink(std::string url, std::weak_ptr<kit::WebView> page)
{
    // Links are numbered from 1 in the order drawn. A non-interactive layer gets 0, meaning
    // unnumbered, and its link is not kept.
    if (!interactive_)
        return 0;
    frame_.links.push_back({ std::move(url), std::move(page) });
    return static_cast<int>(frame_.links.size());
}

int FrameRenderer::addField(const std::shared_ptr<kit::View>& field)
{
    // Fields are numbered like links, from 1. A null field also gets 0, which the drawers read as
    // no "f" tag.
    if (!interactive_ || !field)
        return 0;
    frame_.fields.push_back(field);
    return static_cast<int>(frame_.fields.size());
}

void FrameRenderer::addControl(FrameControl control)
{
    // Only the layer that takes input registers controls, so titles in boxes below an alert or
    // sheet cannot be pressed.
    if (interactive_)
        frame_.controls.push_back(std::move(control));
}

// The window

Frame FrameRenderer::render(const kit::Window& window)
{
    // Each render starts from an empty frame. Clearing markedRows_ and tableTaken_ lets the first
    // numbered table of this frame claim the rows again.
    frame_ = Frame {};
    frame_.width = width_;
    markedRows_.clear();
    tableTaken_ = false;

    auto alert = window.topAlert();
    auto sheet = window.topActionSheet();
    auto popover = window.topPopover();

    // The screen that fills the window, and the sheets above it that leave it visible.
    std::shared_ptr<kit::ViewController> base = window.rootViewController();
    std::vector<std::shared_ptr<kit::ViewController>> above;
    const auto& modals = window.modalViewControllers();
    // Walks the modals from the top down. The first one that covers becomes the base, and the ones
    // above it are kept bottom first by inserting at the front. Example: on a tablet, modals [A
    // full-screen, B sheet, C sheet] give base A and above [B, C].
    for (std::size_t i = modals.size(); i > 0; --i) {
        if (covers(*modals[i - 1])) {
            base = modals[i - 1];
            break;
        }
        above.insert(above.begin(), modals[i - 1]);
    }

    enum class Layer { Base, Above, Popover, Sheet, Alert };
    // The layer that takes input is the topmost one present: alert, then sheet, then popover, then
    // the top screen above the base, else the base.
    const Layer input = alert ? Layer::Alert : sheet ? Layer::Sheet : popover ? Layer::Popover : !above.empty() ? Layer::Above : Layer::Base;

    // interactive_ is set before each layer is drawn, because addLink, addField, addControl and
    // table numbering all consult it while that layer renders.
    interactive_ = input == Layer::Base;
    auto screen = renderController(base, width_);
    // A window with no root controller still shows one faint line.
    if (!base)
        screen.body.emplace_back(kit::localized("Nothing to show yet."), TextAttr::faint());
    frame_.header = std::move(screen.header);
    frame_.body = std::move(screen.body);
    frame_.footer = std::move(screen.footer);
    // Progress overlays found while drawing this layer go right above it, before the next layer's
    // box.
    for (auto& box : progressBoxes_)
        frame_.boxes.push_back(std::move(box));
    progressBoxes_.clear();

    for (std::size_t i = 0; i < above.size(); ++i) {
        // Of the screens above the base, only the topmost can take input.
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
        // The alert is always drawn last and always takes input, so it is interactive
        // unconditionally.
        interactive_ = true;
        frame_.alert = alert;
        frame_.boxes.push_back(alertBox(*alert, boxWidth()));
    }
    // Rows are located only after everything is drawn, since their lines are found through the
    // marks left on the final body lines.
    markRows();
    return std::move(frame_);
}

void FrameRenderer::markRows()
{
    frame_.rows.clear();
    for (const auto& indexPath : markedRows_)
        frame_.rows.push_back({ indexPath, -1, 0 });
    for (int i = 0; i < static_cast<int>(frame_.body.size()); ++i) {
        const int mark = frame_.body[static_cast<std::size_t>(i)].mark();
        // Unmarked lines (0) and marks beyond the rows numbered in this frame are ignored.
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
    // Eight columns narrower than the screen, kept between 16 and 64. Example: 80 gives 64, 50
    // gives 42, 20 gives 16.
    return std::max(16, std::min(width_ - 8, 64));
}

// Controllers and bars

FrameRenderer::ScreenLines FrameRenderer::renderController(const std::shared_ptr<kit::ViewController>& vc, int width)
{
    // A navigation bar is placed above its top screen's header, and a toolbar before that screen's
    // footer. A tab bar goes after the footer, so a navigation controller inside tabs has its
    // toolbar above the tab bar.
    ScreenLines out;
    if (!vc)
        return out;
    if (auto nav = std::dynamic_pointer_cast<kit::NavigationController>(vc)) {
        out = renderController(nav->topViewController(), width);
        if (!nav->isNavigationBarHidden()) {
            auto bar = navigationBar(*nav, width);
            out.header.insert(out.header.begin(), bar.begin(), bar.end());
        }
        // The top screen's toolbar items, while the controller shows its toolbar.
        if (auto top = nav->topViewController(); top && !nav->isToolbarHidden() && !top->toolbarItems().empty()) {
            // A throwaway toolbar is built only to reuse the Toolbar branch of collect, which also
            // registers its items as bar-button controls.
            auto toolbar = std::make_shared<kit::Toolbar>();
            toolbar->setItems(top->toolbarItems());
            auto bar = renderView(*toolbar, width);
            out.footer.insert(out.footer.begin(), bar.begin(), bar.end());
        }
        return out;
    }
    if (auto tabs = std::dynamic_pointer_cast<kit::TabBarController>(vc)) {
        out = renderController(tabs->selectedViewController(), width);
        if (!tabs->isTabBarHidden()) {
            auto bar = tabBar(*tabs, width);
            out.footer.insert(out.footer.end(), bar.begin(), bar.end());
        }
        return out;
    }
    // Checking isViewLoaded first means drawing never asks for a view that was not loaded; such a
    // screen draws an empty body.
    if (vc->isViewLoaded())
        out.body = renderView(*vc->view(), width);
    return out;
}

std::string FrameRenderer::barItemText(const std::shared_ptr<kit::BarButtonItem>& item)
{
    // The order is: the title; else the custom view's first line, returned without brackets; else
    // the image's base name; else "?". Enabled items are shown in [ ], disabled ones in ( ).
    std::string text = item->displayTitle();
    if (text.empty() && item->customView() && !item->customView()->isHidden()) {
        auto lines = renderView(*item->customView(), std::max(8, width_ / 2));
        if (!lines.empty())
            text = lines.front().trimmedRight().plain();
        return text;
    }
    if (text.empty() && !item->image().empty())
        text = baseName(item->image());
    if (text.empty())
        text = "?";
    return item->isEnabled() ? "[" + text + "]" : "(" + text + ")";
}

std::vector<TextLine> FrameRenderer::navigationBar(kit::NavigationController& nav, int width)
{
    auto top = nav.topViewController();
    if (!top)
        return { rule(width) };
    auto& item = top->navigationItem();
    std::string left;
    std::string right;
    if (const auto& l = item.leftBarButtonItem(); l && !l->isSpace()) {
        left = barItemText(l);
        addControl({ FrameControl::Kind::BarButton, l->displayTitle(), l });
    } else if (nav.showsBackButton() && !item.hidesBackButton()) {
        const auto& stack = nav.viewControllers();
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
        left = "< " + (back.empty() ? kit::localized("Back") : back);
    }
    if (const auto& r = item.rightBarButtonItem(); r && !r->isSpace()) {
        right = barItemText(r);
        addControl({ FrameControl::Kind::BarButton, r->displayTitle(), r });
    }
    TextLine title;
    if (item.titleView() && !item.titleView()->isHidden()) {
        auto lines = renderView(*item.titleView(), std::max(8, width / 2));
        if (!lines.empty())
            title = lines.front().trimmedRight();
    } else {
        title = TextLine(item.title().empty() ? top->title() : item.title(), TextAttr::strong());
    }

    // The title is centred on the whole width, then pushed right past the left text and left of
    // the right text, with one space on each side. Example: width 40, left "< Back" and right
    // "[Edit]" (6 columns each): rightStart = 34, room = 26, "Inbox" goes at (40-5)/2 = 17, inside
    // both limits, 7 and 28.
    TextLine line(left);
    const int leftEnd = TextLine::columns(left);
    const int rightStart = width - TextLine::columns(right);
    int room = rightStart - leftEnd - (left.empty() ? 0 : 1) - (right.empty() ? 0 : 1);
    if (room > 0 && !title.empty()) {
        TextLine t = title.clipped(room);
        int at = (width - t.width()) / 2;
        at = std::max(at, leftEnd + (left.empty() ? 0 : 1));
        at = std::min(at, rightStart - (right.empty() ? 0 : 1) - t.width());
        line.overlay(at, t);
    }
    if (!right.empty())
        line.overlay(std::max(rightStart, leftEnd + 1), TextLine(right));
    return { line.clipped(width), rule(width) };
}

std::vector<TextLine> FrameRenderer::tabBar(kit::TabBarController& tabs, int width)
{
    // Tabs are numbered from 1, with the selected one in brackets and strong. The next piece
    // starts a new line when it, plus a separating space, would pass the width. Each tab is
    // registered under its raw title with its index.
    std::vector<TextLine> out { rule(width) };
    TextLine line;
    const auto& vcs = tabs.viewControllers();
    for (int i = 0; i < static_cast<int>(vcs.size()); ++i) {
        const auto& vc = vcs[static_cast<std::size_t>(i)];
        const auto item = tabItemFor(*vc);
        std::string title = item->title();
        std::string text = std::to_string(i + 1) + " " + title;
        if (item->badgeValue() && !item->badgeValue()->empty())
            text += " (" + *item->badgeValue() + ")";
        const bool selected = i == tabs.selectedIndex();
        TextLine piece(selected ? "[" + text + "]" : " " + text + " ", selected ? TextAttr::strong() : TextAttr {});
        if (!item->isEnabled())
            piece.addAttr(TextAttr::faint());
        if (!line.empty() && line.width() + 1 + piece.width() > width) {
            out.push_back(line);
            line = TextLine();
        }
        if (!line.empty())
            line.append(" ");
        line.append(piece);
        addControl({ FrameControl::Kind::Tab, title, tabs.shared_from_this(), i });
    }
    out.push_back(line.clipped(width));
    return out;
}

// Views in reading order

std::vector<TextLine> FrameRenderer::renderView(kit::View& view, int width)
{
    std::vector<Block> blocks;
    // width_ bounds collect's column arithmetic, so it is narrowed to this call's width while the
    // subtree is walked and restored before layout.
    const int saved = width_;
    // Views place themselves in points; the width in columns bounds them.
    width_ = width;
    collect(view, 0, 0, blocks);
    width_ = saved;
    return layout(std::move(blocks), width);
}

void FrameRenderer::collect(kit::View& view, double x, double y, std::vector<Block>& out)
{
    // A hidden or almost transparent view is skipped along with all its subviews.
    if (view.isHidden() || view.alpha() <= 0.01)
        return;
    const kit::Rect& f = view.frame();
    // col is the view's left edge in columns, kept inside the width. cols is its width, or all
    // remaining columns when the frame has no width, never past the right edge and at least 1.
    // Example: width_ 40 at 8 points per column, x 80 → col 10, frame width 400 → 50, cut to 30.
    const int col = std::clamp(columnsFor(x), 0, std::max(0, width_ - 1));
    const int cols = std::max(1, std::min(f.width > 0 ? columnsFor(f.width) : width_, width_ - col));
    Block block;
    block.top = y;
    block.bottom = y + f.height;
    block.left = x;

    // Renderers registered with ViewRenderers take precedence over every built-in case below.
    if (auto lines = ViewRenderers::render(view, cols, *this)) {
        block.lines = std::move(*lines);
        out.push_back(std::move(block));
        return;
    }
    auto self = std::static_pointer_cast<kit::View>(view.shared_from_this());

    // Tables and web pages start at column 0 and take whole lines at the current width, whatever
    // their frame says.
    if (auto table = std::dynamic_pointer_cast<kit::TableView>(self)) {
        block.alone = true;
        block.left = 0;
        block.lines = renderTable(table, width_);
        out.push_back(std::move(block));
        return;
    }
    if (auto web = std::dynamic_pointer_cast<kit::WebView>(self)) {
        block.alone = true;
        block.left = 0;
        block.lines = renderWebView(web, width_);
        out.push_back(std::move(block));
        return;
    }
    if (auto progress = std::dynamic_pointer_cast<kit::ProgressOverlay>(self)) {
        // A progress overlay adds no block to the flow; it becomes a box of its own. Its inner
        // width is its longest text, kept between 12 and the smaller of boxWidth() and 40.
        // Example: text 30 and details 50 columns on an 80-column screen give 40.
        std::vector<TextLine> inner;
        // As wide as its text, within reason.
        const int w = std::clamp(std::max(TextLine::columns(progress->text()), TextLine::columns(progress->detailsText())), 12,
            std::min(boxWidth(), 40));
        if (!progress->text().empty())
            for (auto& l : wrapped(progress->text(), w, TextAttr::strong()))
                inner.push_back(l);
        if (!progress->detailsText().empty())
            for (auto& l : wrapped(progress->detailsText(), w))
                inner.push_back(l);
        if (progress->mode() == kit::ProgressOverlay::Mode::Determinate)
            inner.emplace_back(progressBar(progress->progress(), std::max(4, w - 7)));
        if (inner.empty())
            inner.emplace_back("...");
        progressBoxes_.push_back(boxed(inner, w));
        return;
    }
    if (auto activity = std::dynamic_pointer_cast<kit::ActivityLabel>(self)) {
        block.alone = true;
        // Priority 0 sorts the activity line ahead of content starting at the same height.
        block.priority = 0;
        block.lines.emplace_back((activity->isAnimating() ? "... " : "") + activity->text(), TextAttr::faint());
        if (activity->progress() > 0)
            block.lines.emplace_back(progressBar(activity->progress(), std::max(4, std::min(width_, 40) - 7)));
        out.push_back(std::move(block));
        return;
    }
    if (auto error = std::dynamic_pointer_cast<kit::ErrorView>(self)) {
        block.alone = true;
        block.priority = 0;
        for (auto& l : wrapped(error->title(), width_, TextAttr::strong()))
            block.lines.push_back(l);
        for (auto& l : wrapped(error->subtitle(), width_))
            block.lines.push_back(l);
        if (!block.lines.empty())
            out.push_back(std::move(block));
        return;
    }
    if (auto label = std::dynamic_pointer_cast<kit::Label>(self)) {
        if (label->text().empty())
            return;
        TextAttr attr = attrForFont(label->displayFont());
        colourInto(attr, label->textColor());
        // A label with a frame width keeps its own line breaks; one without is wrapped to cols.
        // Alignment pads within cols only when there is a frame width. Example: cols 20, a centred
        // 8-column line gets (20-8)/2 = 6 spaces.
        auto lines = f.width > 0 ? label->displayLines() : CellMeasurer::wrapColumns(label->text(), cols);
        for (const auto& text : lines) {
            TextLine line(text, attr);
            const int w = line.width();
            if (f.width > 0 && w < cols && label->textAlignment() != kit::TextAlignment::Left) {
                const int pad = label->textAlignment() == kit::TextAlignment::Right ? cols - w : (cols - w) / 2;
                TextLine shifted(std::string(static_cast<std::size_t>(pad), ' '));
                shifted.append(line);
                line = shifted;
            }
            block.lines.push_back(line.clipped(cols));
        }
        out.push_back(std::move(block));
        return;
    }
    if (auto button = std::dynamic_pointer_cast<kit::Button>(self)) {
        std::string title = button->currentTitle();
        // A button falls back to its image's base name. With neither title nor image, nothing is
        // drawn and no control is registered.
        if (title.empty() && !button->image(button->state()).empty())
            title = baseName(button->image(button->state()));
        if (title.empty())
            return;
        const bool on = button->isEnabled();
        block.lines.emplace_back(on ? "[" + title + "]" : "(" + title + ")", on ? TextAttr {} : TextAttr::faint());
        addControl({ FrameControl::Kind::Button, title, button });
        out.push_back(std::move(block));
        return;
    }
    if (auto field = std::dynamic_pointer_cast<kit::TextField>(self)) {
        // "f<n>" is the field's number. A secure text shows one '*' per column. The placeholder
        // appears only when the field is empty and unfocused, and focus adds a reversed "_".
        const int n = addField(field);
        const std::string tag = n ? "f" + std::to_string(n) : "";
        const bool focused = field->isFirstResponder();
        TextLine line(tag + "[");
        if (!field->text().empty()) {
            std::string shown = field->text();
            if (field->isSecure())
                shown = std::string(static_cast<std::size_t>(TextLine::columns(shown)), '*');
            line.append(shown);
        } else if (!field->placeholder().empty() && !focused) {
            line.append(field->placeholder(), TextAttr::faint());
        }
        if (focused)
            line.append("_", [] { TextAttr a; a.reverse = true; return a; }());
        // The line is padded so that the closing bracket ends at column cols. Example: cols 20,
        // "f1[abc" is 6 wide, 13 spaces bring it to 19, and "]" makes 20. A longer line is left as
        // is.
        const int room = cols - 1;
        if (line.width() < room)
            line.append(std::string(static_cast<std::size_t>(room - line.width()), ' '));
        line.append("]");
        block.lines.push_back(line);
        out.push_back(std::move(block));
        return;
    }
    if (auto bar = std::dynamic_pointer_cast<kit::SearchBar>(self)) {
        const int n = addField(bar);
        // Unlike a text field, the search bar is not padded to its width, and its Cancel label is
        // drawn but not registered as a control.
        TextLine line((n ? "f" + std::to_string(n) : std::string()) + "[" + kit::localized("Search") + ": ");
        if (!bar->text().empty())
            line.append(bar->text());
        else if (!bar->isFirstResponder())
            line.append(bar->placeholder(), TextAttr::faint());
        if (bar->isFirstResponder())
            line.append("_", [] { TextAttr a; a.reverse = true; return a; }());
        line.append("]");
        if (bar->showsCancelButton())
            line.append(" [" + kit::localized("Cancel") + "]");
        block.lines.push_back(line);
        out.push_back(std::move(block));
        return;
    }
    if (auto text = std::dynamic_pointer_cast<kit::TextView>(self)) {
        const int n = addField(text);
        const std::string tag = n ? "f" + std::to_string(n) : "";
        // Text wraps inside a gutter of the tag plus "| ", at least 4 columns. Continuation lines
        // indent by the tag's length so the bars line up. Empty text still shows one line.
        const int room = std::max(4, cols - static_cast<int>(tag.size()) - 2);
        auto lines = CellMeasurer::wrapColumns(text->text(), room);
        if (lines.empty())
            lines.emplace_back();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            TextLine line((i == 0 ? tag : std::string(tag.size(), ' ')) + "| " + lines[i]);
            if (i + 1 == lines.size() && text->isFirstResponder())
                line.append("_", [] { TextAttr a; a.reverse = true; return a; }());
            block.lines.push_back(line);
        }
        out.push_back(std::move(block));
        return;
    }
    if (auto toggle = std::dynamic_pointer_cast<kit::Switch>(self)) {
        const int n = addField(toggle);
        block.lines.emplace_back((n ? "f" + std::to_string(n) : std::string()) + (toggle->isOn() ? "[on]" : "[off]"),
            toggle->isEnabled() ? TextAttr {} : TextAttr::faint());
        out.push_back(std::move(block));
        return;
    }
    if (auto segments = std::dynamic_pointer_cast<kit::SegmentedControl>(self)) {
        const int n = addField(segments);
        // The control is both a numbered field and, per segment, a control pressed by its title
        // with its segment index.
        TextLine line((n ? "f" + std::to_string(n) : std::string()) + "<");
        for (int i = 0; i < segments->numberOfSegments(); ++i) {
            const std::string title = segments->titleForSegment(i);
            if (i > 0)
                line.append("|");
            if (i == segments->selectedSegmentIndex())
                line.append("[" + title + "]", TextAttr::strong());
            else
                line.append(title, segments->isEnabledForSegment(i) ? TextAttr {} : TextAttr::faint());
            addControl({ FrameControl::Kind::Segment, title, segments, i });
        }
        line.append(">");
        block.lines.push_back(line);
        out.push_back(std::move(block));
        return;
    }
    if (auto strip = std::dynamic_pointer_cast<kit::TabStrip>(self)) {
        const int n = addField(strip);
        TextLine line((n ? "f" + std::to_string(n) : std::string()) + "<");
        const auto& items = strip->items();
        for (int i = 0; i < static_cast<int>(items.size()); ++i) {
            std::string title = items[static_cast<std::size_t>(i)]->title();
            // The badge is shown in the tab's text, but the control is registered under the bare
            // title.
            if (items[static_cast<std::size_t>(i)]->badgeNumber() > 0)
                title += " (" + std::to_string(items[static_cast<std::size_t>(i)]->badgeNumber()) + ")";
            line.append(i > 0 ? " " : "");
            if (i == strip->selectedTabIndex())
                line.append("[" + title + "]", TextAttr::strong());
            else
                line.append(title);
            addControl({ FrameControl::Kind::StripTab, items[static_cast<std::size_t>(i)]->title(), strip, i });
        }
        line.append(">");
        // A long strip wraps rather than losing its last pages.
        for (const auto& piece : CellMeasurer::wrapColumns(line.plain(), std::max(8, width_ - col)))
            block.lines.emplace_back(piece);
        out.push_back(std::move(block));
        return;
    }
    if (auto picker = std::dynamic_pointer_cast<kit::PickerView>(self)) {
        const int n = addField(picker);
        TextLine line(n ? "f" + std::to_string(n) : std::string());
        // Each component is shown as {title}; a component with no selected row shows {}.
        for (int c = 0; c < picker->numberOfComponents(); ++c) {
            const int row = picker->selectedRowInComponent(c);
            line.append("{" + (row >= 0 ? picker->titleForRow(row, c) : std::string()) + "}");
        }
        block.lines.push_back(line);
        out.push_back(std::move(block));
        return;
    }
    if (auto toolbar = std::dynamic_pointer_cast<kit::Toolbar>(self)) {
        TextLine line;
        for (const auto& item : toolbar->items()) {
            // Spaces and null items are skipped, and a toolbar left with nothing adds no block.
            if (!item || item->isSpace())
                continue;
            if (!line.empty())
                line.append(" ");
            line.append(barItemText(item));
            addControl({ FrameControl::Kind::BarButton, item->displayTitle(), item });
        }
        if (line.empty())
            return;
        block.lines.push_back(line);
        out.push_back(std::move(block));
        return;
    }
    if (std::dynamic_pointer_cast<kit::ImageView>(self))
        return; // Pictures (avatars, icons) say nothing in text.
    if (auto cell = std::dynamic_pointer_cast<kit::TableViewCell>(self)) {
        block.lines = renderCell(*cell, cols);
        out.push_back(std::move(block));
        return;
    }
    // Any other view is drawn through its subviews, each offset by its frame. Positions therefore
    // add up relative to the view that renderView started from, whose own frame origin is not
    // counted.
    for (const auto& sub : view.subviews())
        collect(*sub, x + sub->frame().x, y + sub->frame().y, out);
}

std::vector<TextLine> FrameRenderer::layout(std::vector<Block> blocks, int width)
{
    // Blocks whose tops differ by half a point or less count as level. Those are ordered by
    // priority, then left to right; stable_sort keeps subview order for exact ties.
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) {
        if (std::abs(a.top - b.top) > 0.5)
            return a.top < b.top;
        if (a.priority != b.priority)
            return a.priority < b.priority;
        return a.left < b.left;
    });
    std::vector<TextLine> out;
    std::size_t i = 0;
    while (i < blocks.size()) {
        // A block that stands alone takes its lines as they are, with no sharing.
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
        while (j < blocks.size() && !blocks[j].alone && blocks[j].top < bottom - 0.5) {
            group.push_back(&blocks[j]);
            bottom = std::max(bottom, blocks[j].bottom);
            ++j;
        }
        std::stable_sort(group.begin(), group.end(), [](const Block* a, const Block* b) { return a->left < b->left; });
        std::vector<int> starts;
        int end = 0;
        std::size_t rows = 0;
        // Each block starts at its left in columns, but at least one column after the previous
        // block's widest line. Example: a block at column 0 with a width of 10, followed by a
        // block whose left is column 8, moves the second block to column 11.
        for (std::size_t k = 0; k < group.size(); ++k) {
            int at = std::max(0, columnsFor(group[k]->left));
            if (k > 0 && at < end + 1)
                at = end + 1;
            int w = 0;
            for (const auto& l : group[k]->lines)
                w = std::max(w, l.width());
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
                // A shared line takes the mark of the last block in the group that has one, so a
                // row's mark survives being put beside unmarked views.
                if (part.mark())
                    line.setMark(part.mark());
            }
            out.push_back(line.clipped(width));
        }
        i = j;
    }
    return out;
}

// Tables

std::vector<TextLine> FrameRenderer::renderTable(const std::shared_ptr<kit::TableView>& table, int width)
{
    std::vector<TextLine> out;
    // Looking at the rows loads a new data source, as showing the table would.
    table->indexPathsForVisibleRows();

    // Only the first table drawn in an interactive layer gets numbers and the cursor. Other tables
    // in the frame are drawn with a plain two-column gutter.
    const bool numbered = interactive_ && !tableTaken_;
    std::optional<kit::IndexPath> cursor;
    if (numbered) {
        tableTaken_ = true;
        frame_.table = table;
        cursor = state_.cursors.cursorFor(*table);
        frame_.cursor = -1;
    }

    if (const auto& header = table->tableHeaderView(); header && !header->isHidden())
        for (auto& l : renderView(*header, width))
            out.push_back(std::move(l));

    int total = 0;
    for (int s = 0; s < table->numberOfSections(); ++s)
        total += table->numberOfRowsInSection(s);
    // The numbered gutter is the cursor mark, the number right-aligned in the width of the largest
    // number, and a space. Example: 120 rows give 3 digits and a gutter of 6, so row 7 reads "
    // 7 ".
    const int digits = static_cast<int>(std::to_string(std::max(total, 1)).size());
    const int gutter = numbered ? digits + 3 : 2;
    // Rows get at least 8 columns even when the gutter leaves fewer.
    const int rowWidth = std::max(8, width - gutter);
    auto source = table->dataSource();

    int number = 0;
    for (int s = 0; s < table->numberOfSections(); ++s) {
        const std::string title = table->titleForHeaderInSection(s);
        if (!title.empty())
            out.emplace_back("== " + title, TextAttr::strong());
        for (int r = 0; r < table->numberOfRowsInSection(s); ++r) {
            const kit::IndexPath indexPath { s, r };
            ++number;
            auto lines = renderRow(*table, indexPath, rowWidth);
            if (lines.empty())
                lines.emplace_back();
            const bool here = cursor && *cursor == indexPath;
            for (std::size_t k = 0; k < lines.size(); ++k) {
                std::string prefix;
                if (numbered && k == 0) {
                    std::string n = std::to_string(number);
                    prefix = std::string(here ? ">" : " ") + std::string(static_cast<std::size_t>(digits) - n.size() + 1, ' ') + n + " ";
                } else {
                    prefix = std::string(static_cast<std::size_t>(gutter), ' ');
                }
                TextLine line(prefix);
                line.append(lines[k]);
                // Every line of a numbered row carries the row's 1-based position in markedRows_.
                // markRows turns that into line ranges, and the cursor index is that same position
                // minus one.
                if (numbered && k == 0) {
                    markedRows_.push_back(indexPath);
                    line.setMark(static_cast<int>(markedRows_.size()));
                    if (here)
                        frame_.cursor = static_cast<int>(markedRows_.size()) - 1;
                } else if (numbered) {
                    line.setMark(static_cast<int>(markedRows_.size()));
                }
                out.push_back(line.clipped(width));
            }
        }
        // Section footers come only from a data source. A table without one shows none.
        if (source) {
            const std::string footer = source->titleForFooterInSection(*table, s);
            if (!footer.empty())
                for (auto& l : wrapped(footer, width, TextAttr::faint()))
                    out.push_back(l);
        }
    }
    if (const auto& footer = table->tableFooterView(); footer && !footer->isHidden())
        for (auto& l : renderView(*footer, width))
            out.push_back(std::move(l));
    return out;
}

std::vector<TextLine> FrameRenderer::renderRow(kit::TableView& table, const kit::IndexPath& indexPath, int width)
{
    // The table's own cell is used first, then a detached cell. Objects that are or hold a view
    // get no detached cell and fall through to the control drawing below.
    auto object = table.objectAtIndexPath(indexPath);
    auto cell = table.cellForRowAtIndexPath(indexPath);
    if (!cell && object && !DetachedCells::holdsView(*object))
        cell = state_.cells.cellFor(table, indexPath, object);
    if (cell)
        return renderCell(*cell, width);

    // A row out of view that holds a control: the control itself, after its caption.
    std::vector<TextLine> out;
    std::shared_ptr<kit::View> control = std::dynamic_pointer_cast<kit::View>(object);
    std::string caption;
    if (auto item = std::dynamic_pointer_cast<kit::TableControlItem>(object)) {
        control = item->control();
        caption = item->caption();
    } else if (auto item = std::dynamic_pointer_cast<kit::TableItem>(object)) {
        caption = item->displayText();
    }
    // The caption gets its width plus one column, but at most a third of the row. Example: width
    // 60 and "Notifications" (13 columns) give 14, so the control starts at column 14.
    const int captionWidth = caption.empty() ? 0 : std::min(TextLine::columns(caption) + 1, width / 3);
    std::vector<TextLine> controlLines;
    if (control)
        controlLines = renderView(*control, std::max(4, width - captionWidth));
    // There is always at least one line, so a caption with no control still shows.
    const std::size_t rows = std::max<std::size_t>(1, controlLines.size());
    for (std::size_t k = 0; k < rows; ++k) {
        TextLine line(k == 0 ? caption : std::string());
        if (k < controlLines.size())
            line.overlay(captionWidth, controlLines[k]);
        out.push_back(line.clipped(width));
    }
    return out;
}

std::vector<TextLine> FrameRenderer::renderCell(kit::TableViewCell& cell, int width)
{
    // When the content view draws nothing, a TableItem's text is wrapped in its place, and failing
    // that one blank line keeps the row visible.
    auto lines = renderView(*cell.contentView(), width);
    if (lines.empty())
        if (auto item = std::dynamic_pointer_cast<kit::TableItem>(cell.object()); item && !item->displayText().empty())
            lines = wrapped(item->displayText(), width);
    if (lines.empty())
        lines.emplace_back();
    std::string accessory;
    // An editing cell shows its editing accessory instead of its normal one.
    switch (cell.isEditing() ? cell.editingAccessoryType() : cell.accessoryType()) {
    case kit::TableViewCellAccessory::DisclosureIndicator:
        accessory = ">";
        break;
    case kit::TableViewCellAccessory::DetailDisclosureButton:
        accessory = "(i)";
        break;
    case kit::TableViewCellAccessory::Checkmark:
        accessory = "[x]";
        break;
    case kit::TableViewCellAccessory::None:
        break;
    }
    // A visible accessory view replaces the symbol with its first line, drawn in at most a third
    // of the width.
    if (cell.accessoryView() && !cell.accessoryView()->isHidden()) {
        auto side = renderView(*cell.accessoryView(), std::max(4, width / 3));
        if (!side.empty())
            accessory = side.front().trimmedRight().plain();
    }
    if (!accessory.empty()) {
        // The accessory is overlaid at the right end of the first line and may cover content
        // there.
        const int at = std::max(0, width - TextLine::columns(accessory));
        lines.front().overlay(at, TextLine(accessory));
    }
    for (auto& l : lines)
        l = l.clipped(width);
    return lines;
}

// Web pages

std::vector<TextLine> FrameRenderer::renderWebView(const std::shared_ptr<kit::WebView>& web, int width)
{
    std::vector<TextLine> out;
    TextAttr address;
    address.underline = true;
    const std::string url = web->requestURL();
    // The address is shown underlined above the page, except when it is empty or "about:blank".
    if (!url.empty() && url != "about:blank")
        for (auto& l : wrapped(url, width, address))
            out.push_back(l);
    // What the page shows depends on the state the loader reports for this web view: loading and
    // failure each give one faint line, and a loaded page gives its text.
    const auto& page = state_.pages.pageFor(web);
    switch (page.state) {
    case WebPageLoader::Page::State::Loading:
        out.emplace_back("... " + kit::localized("Loading..."), TextAttr::faint());
        break;
    case WebPageLoader::Page::State::Failed:
        out.emplace_back(kit::localized("The page could not be loaded:") + " " + page.error, TextAttr::faint());
        break;
    case WebPageLoader::Page::State::Loaded:
        // The page's title, unless its first line says the same.
        if (const auto& title = page.text.title(); !title.empty()) {
            const auto& paragraphs = page.text.paragraphs();
            std::string first;
            if (!paragraphs.empty())
                for (const auto& run : paragraphs.front())
                    first += run.text;
            if (first != title)
                out.emplace_back(title, TextAttr::strong());
        }
        for (auto& l : page.text.render(width, *this, web))
            out.push_back(std::move(l));
        break;
    }
    return out;
}

// Boxes on top

std::vector<TextLine> FrameRenderer::boxed(const std::vector<TextLine>& inner, int innerWidth)
{
    std::vector<TextLine> out;
    const std::string edge = "+" + std::string(static_cast<std::size_t>(innerWidth + 2), '-') + "+";
    out.emplace_back(edge);
    for (const auto& l : inner) {
        TextLine line("| ");
        line.append(l.padded(innerWidth));
        line.append(" |");
        out.push_back(line);
    }
    out.emplace_back(edge);
    return out;
}

std::vector<TextLine> FrameRenderer::alertBox(kit::AlertView& alert, int width)
{
    std::vector<TextLine> inner;
    // Blank lines separate the title, message, text field and buttons. The field is drawn like any
    // text field, so on the interactive alert it gets a field number.
    if (!alert.title().empty())
        for (auto& l : wrapped(alert.title(), width, TextAttr::strong()))
            inner.push_back(l);
    if (!alert.message().empty()) {
        if (!inner.empty())
            inner.emplace_back();
        for (auto& l : wrapped(alert.message(), width))
            inner.push_back(l);
    }
    if (auto field = alert.textField()) {
        inner.emplace_back();
        for (auto& l : renderView(*field, width))
            inner.push_back(l);
    }
    inner.emplace_back();
    TextLine buttons;
    // Buttons are numbered from 1 and wrap at the width with two spaces between them. The cancel
    // button is plain and all others are strong.
    for (int i = 0; i < alert.numberOfButtons(); ++i) {
        TextLine piece("[" + std::to_string(i + 1) + " " + alert.buttonTitleAtIndex(i) + "]",
            i == alert.cancelButtonIndex() ? TextAttr {} : TextAttr::strong());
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
    return boxed(inner, width);
}

std::vector<TextLine> FrameRenderer::sheetBox(kit::ActionSheet& sheet, int width)
{
    std::vector<TextLine> inner;
    if (!sheet.title().empty()) {
        for (auto& l : wrapped(sheet.title(), width, TextAttr::strong()))
            inner.push_back(l);
        inner.emplace_back();
    }
    // A sheet lists one numbered button per line, with the destructive one in strong.
    for (int i = 0; i < sheet.numberOfButtons(); ++i)
        inner.emplace_back("[" + std::to_string(i + 1) + " " + sheet.buttonTitleAtIndex(i) + "]",
            i == sheet.destructiveButtonIndex() ? TextAttr::strong() : TextAttr {});
    return boxed(inner, width);
}

std::vector<TextLine> FrameRenderer::controllerBox(const std::shared_ptr<kit::ViewController>& vc, const std::string& title, int width)
{
    // The screen's header, body and footer are stacked into a single box, keeping its navigation
    // bar, toolbar and tab bar.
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
    if (inner.empty())
        inner.emplace_back();
    return boxed(inner, width);
}

}
