/*
 * Turns the toolkit's labels and controls into text lines and registers each drawer with
 * ViewRenderers for its view type; image views draw nothing. Input views first call
 * context.addField, which numbers them; that number is the tag shown before them and the way Tab
 * focus is checked. Buttons, segments, strip tabs and bar items also go to context.addControl, so
 * each visible target is listed. barItemText is shared with other drawers that show bar buttons.
 */
#include "console/drawers/ControlDrawers.h"

#include "console/text/CellMeasurer.h"
#include "console/text/Lines.h"
#include "console/frame/RenderContext.h"
#include "console/frame/ViewRenderers.h"

#include "kit/base/Localization.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/SearchBar.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TabItem.h"
#include "kit/ui/TabStrip.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "kit/ui/Toolbar.h"

#include <algorithm>

namespace console {

namespace {

using Lines = std::vector<TextLine>;

// "f3" for a field, reversed while Tab rests on it.
TextLine tagFor(const kit::View& view, int number, RenderContext& context)
{
    TextLine tag;
    // The tag is reversed only while this view holds Tab focus, so the number shows which field
    // keys go to.
    tag.append(lines::fieldTag(number), context.isFocused(view) ? lines::reversed() : TextAttr {});
    return tag;
}

std::optional<Drawing> drawLabel(kit::Label& label, int width, RenderContext&)
{
    // A label without text takes no lines at all.
    if (label.text().empty())
        return Drawing {};
    TextAttr attr = lines::attrForFont(label.displayFont());
    lines::colourInto(attr, label.textColor());
    const bool placed = label.frame().width > 0;
    // A label with a laid-out frame keeps the breaks it computed itself; an unplaced one is
    // wrapped to the column width here.
    auto texts = placed ? label.displayLines() : CellMeasurer::wrapColumns(label.text(), width);
    Lines out;
    for (const auto& text : texts) {
        TextLine line(text, attr);
        const int w = line.width();
        if (placed && w < width && label.textAlignment() != kit::TextAlignment::Left) {
            const int pad = label.textAlignment() == kit::TextAlignment::Right ? width - w : (width - w) / 2;
            TextLine shifted(std::string(static_cast<std::size_t>(pad), ' '));
            shifted.append(line);
            line = shifted;
        }
        out.push_back(line.clipped(width));
    }
    return Drawing(std::move(out));
}

std::optional<Drawing> drawButton(kit::Button& button, int, RenderContext& context)
{
    std::string title = button.currentTitle();
    // A button with only a picture is named by that picture.
    if (title.empty() && !button.image(button.state()).empty())
        title = lines::pictureName(button.image(button.state()));
    if (title.empty())
        return Drawing {};
    const bool on = button.isEnabled();
    context.addControl({ FrameControl::Kind::Button, title, button.shared_from_this() });
    // Focus wins over the faint look of a disabled button.
    const TextAttr attr = context.isFocused(button) ? lines::reversed() : on ? TextAttr {} : TextAttr::faint();
    // Square brackets mark a button that can be pressed, round ones a disabled one.
    return Drawing(Lines { TextLine(on ? "[" + title + "]" : "(" + title + ")", attr) });
}

// What a one-line input shows between its brackets, `room` columns: the
// text (masked when secret) scrolled sideways to keep the caret in view,
// with the caret's cell reversed while it has the keyboard.
TextLine inputLine(const std::string& text, std::size_t caret, bool secure, bool editing, int room)
{
    std::string shown = text;
    std::size_t at = std::min(caret, text.size());
    if (secure) {
        // A secret is masked one '*' per column, so the caret's byte offset becomes a column
        // count; with "hé" before the caret, 3 bytes become 2.
        shown = std::string(static_cast<std::size_t>(TextLine::columns(text)), '*');
        at = static_cast<std::size_t>(TextLine::columns(text.substr(0, at)));
    }
    TextLine full(shown.substr(0, at));
    const int caretColumn = full.width();
    // Without the keyboard the text shows from its start, without a caret cell.
    if (!editing)
        return TextLine(shown).slice(0, room);
    // The caret's own cell: the character under it, or a blank at the end.
    std::string under = "_";
    std::size_t after = at;
    if (at < shown.size()) {
        after = at + 1;
        // UTF-8 continuation bytes are taken along so the reversed cell holds a whole character.
        while (after < shown.size() && (static_cast<unsigned char>(shown[after]) & 0xC0) == 0x80)
            ++after;
        under = shown.substr(at, after - at);
    }
    full.append(under, lines::reversed());
    full.append(shown.substr(after));
    // Scrolls just far enough that the caret cell is the last visible column; a caret at column 30
    // with room 20 starts at 11.
    const int start = std::max(0, caretColumn + TextLine::columns(under) - room);
    return full.slice(start, room);
}

std::optional<Drawing> drawTextField(kit::TextField& field, int width, RenderContext& context)
{
    const int n = context.addField(std::static_pointer_cast<kit::View>(field.shared_from_this()));
    const bool editing = field.isFirstResponder();
    TextLine line = tagFor(field, n, context);
    line.append("[");
    // One column stays free for the closing bracket, and the room never drops below 1.
    const int room = std::max(1, width - line.width() - 1);
    // The placeholder replaces an empty field only while it is not being typed into.
    if (field.text().empty() && !editing && !field.placeholder().empty())
        line.append(TextLine(field.placeholder(), TextAttr::faint()).slice(0, room));
    else
        line.append(inputLine(field.text(), field.caret(), field.isSecure(), editing, room));
    // An empty field keeps saying what it is for while it is typed into.
    if (field.text().empty() && editing && !field.placeholder().empty())
        line.append(TextLine(field.placeholder(), TextAttr::faint()).slice(0, room - 1));
    if (editing)
        line.setCaret(true);
    // Padding puts the closing bracket in the row's last column.
    if (line.width() < width - 1)
        line.append(std::string(static_cast<std::size_t>(width - 1 - line.width()), ' '));
    line.append("]");
    return Drawing(Lines { line });
}

std::optional<Drawing> drawSearchBar(kit::SearchBar& bar, int width, RenderContext& context)
{
    const int n = context.addField(std::static_pointer_cast<kit::View>(bar.shared_from_this()));
    const bool editing = bar.isFirstResponder();
    TextLine line = tagFor(bar, n, context);
    line.append("[" + kit::localized("Search") + ": ");
    const std::string cancel = bar.showsCancelButton() ? " [" + kit::localized("Cancel") + "]" : std::string();
    // The room subtracts the cancel button's label but keeps at least 8 columns.
    const int room = std::max(8, width - line.width() - 1 - TextLine::columns(cancel));
    if (bar.text().empty() && !editing)
        line.append(TextLine(bar.placeholder(), TextAttr::faint()).slice(0, room));
    else
        line.append(inputLine(bar.text(), bar.caret(), false, editing, room));
    if (bar.text().empty() && editing)
        line.append(TextLine(bar.placeholder(), TextAttr::faint()).slice(0, room - 1));
    if (editing)
        line.setCaret(true);
    // Unlike a text field, the bar is not padded out, so the cancel label follows straight after.
    line.append("]" + cancel);
    return Drawing(Lines { line });
}

std::optional<Drawing> drawTextView(kit::TextView& text, int width, RenderContext& context)
{
    const int n = context.addField(std::static_pointer_cast<kit::View>(text.shared_from_this()));
    const std::string tag = lines::fieldTag(n);
    // Leaves room for the tag and the "| " margin.
    const int room = std::max(4, width - static_cast<int>(tag.size()) - 2);
    const bool editing = text.isFirstResponder();
    // The caret travels through the wrapping as a character of its own.
    static const std::string mark = "\xEE\x80\x80"; // U+E000, private use
    std::string body = text.text();
    if (editing) {
        const auto range = text.selectedRange();
        // The caret goes after the selection's end, clamped to the text length.
        body.insert(std::min(body.size(), range.location + range.length), mark);
    }
    Lines out;
    std::size_t start = 0;
    bool first = true;
    // Each line of the text wraps on its own.
    while (start <= body.size()) {
        std::size_t end = body.find('\n', start);
        if (end == std::string::npos)
            end = body.size();
        auto wrapped = CellMeasurer::wrapColumns(body.substr(start, end - start), room);
        // A blank paragraph still draws as one line.
        if (wrapped.empty())
            wrapped.emplace_back();
        for (const auto& piece : wrapped) {
            // Only the first line carries the tag; later lines are indented by spaces as wide as
            // it.
            TextLine line = first ? tagFor(text, n, context) : TextLine(std::string(tag.size(), ' '));
            first = false;
            line.append("| ");
            if (auto at = piece.find(mark); at != std::string::npos) {
                std::string rest = piece.substr(at + mark.size());
                // With the marker at the end of a piece, an underscore stands for the caret
                // instead of a character.
                std::size_t under = rest.empty() ? 0 : 1;
                while (under < rest.size() && (static_cast<unsigned char>(rest[under]) & 0xC0) == 0x80)
                    ++under;
                line.append(piece.substr(0, at));
                line.append(rest.empty() ? std::string("_") : rest.substr(0, under), lines::reversed());
                line.append(rest.substr(under));
                line.setCaret(true);
            } else {
                line.append(piece);
            }
            out.push_back(line);
        }
        // Steps over the newline to the next paragraph.
        start = end + 1;
    }
    return Drawing(std::move(out));
}

std::optional<Drawing> drawSwitch(kit::Switch& toggle, int, RenderContext& context)
{
    const int n = context.addField(std::static_pointer_cast<kit::View>(toggle.shared_from_this()));
    TextLine line = tagFor(toggle, n, context);
    // A disabled switch is faint but still numbered and tagged.
    line.append(toggle.isOn() ? "[on]" : "[off]", toggle.isEnabled() ? TextAttr {} : TextAttr::faint());
    return Drawing(Lines { line });
}

std::optional<Drawing> drawSegments(kit::SegmentedControl& segments, int, RenderContext& context)
{
    const int n = context.addField(std::static_pointer_cast<kit::View>(segments.shared_from_this()));
    TextLine line = tagFor(segments, n, context);
    // Marked with Tab, the whole control shows it, not only its tag.
    const bool marked = context.isFocused(segments);
    // While focused, every part is reversed and its own look is dropped.
    auto mark = [&](TextAttr attr) { return marked ? lines::reversed() : attr; };
    line.append("<", mark({}));
    for (int i = 0; i < segments.numberOfSegments(); ++i) {
        const std::string title = segments.titleForSegment(i);
        if (i > 0)
            line.append("|", mark({}));
        if (i == segments.selectedSegmentIndex())
            line.append("[" + title + "]", mark(TextAttr::strong()));
        else
            line.append(title, mark(segments.isEnabledForSegment(i) ? TextAttr {} : TextAttr::faint()));
        // Each segment is a control of its own, carrying its index.
        context.addControl({ FrameControl::Kind::Segment, title, segments.shared_from_this(), i });
    }
    line.append(">", mark({}));
    return Drawing(Lines { line });
}

std::optional<Drawing> drawTabStrip(kit::TabStrip& strip, int width, RenderContext& context)
{
    const int n = context.addField(std::static_pointer_cast<kit::View>(strip.shared_from_this()));
    TextLine line = tagFor(strip, n, context);
    const bool marked = context.isFocused(strip);
    line.append("<");
    const auto& items = strip.items();
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const auto& item = items[static_cast<std::size_t>(i)];
        std::string title = item->title();
        // A badge count shows beside the title, but the control keeps the bare title.
        if (item->badgeNumber() > 0)
            title += " (" + std::to_string(item->badgeNumber()) + ")";
        line.append(i > 0 ? " " : "");
        if (i == strip.selectedTabIndex())
            line.append("[" + title + "]", TextAttr::strong());
        else
            line.append(title);
        context.addControl({ FrameControl::Kind::StripTab, item->title(), strip.shared_from_this(), i });
    }
    line.append(">");
    // Marked with Tab, the whole strip shows it.
    if (marked)
        line = TextLine(line.plain(), lines::reversed());
    if (line.width() <= width)
        return Drawing(Lines { line });
    // A long strip wraps rather than losing its last pages.
    return Drawing(lines::wrapped(line.plain(), std::max(8, width), marked ? lines::reversed() : TextAttr {}));
}

std::optional<Drawing> drawPicker(kit::PickerView& picker, int, RenderContext& context)
{
    const int n = context.addField(std::static_pointer_cast<kit::View>(picker.shared_from_this()));
    TextLine line = tagFor(picker, n, context);
    for (int c = 0; c < picker.numberOfComponents(); ++c) {
        const int row = picker.selectedRowInComponent(c);
        // A component with no selected row shows empty braces.
        line.append("{" + (row >= 0 ? picker.titleForRow(row, c) : std::string()) + "}");
    }
    return Drawing(Lines { line });
}

std::optional<Drawing> drawToolbar(kit::Toolbar& toolbar, int, RenderContext& context)
{
    TextLine line;
    for (const auto& item : toolbar.items()) {
        // Spacer items add neither text nor a control.
        if (!item || item->isSpace())
            continue;
        if (!line.empty())
            line.append(" ");
        line.append(ControlDrawers::barItemText(*item, context));
        context.addControl({ FrameControl::Kind::BarButton, item->displayTitle(), item });
    }
    if (line.empty())
        return Drawing {};
    return Drawing(Lines { line });
}

}

TextLine ControlDrawers::barItemText(const kit::BarButtonItem& item, RenderContext& context)
{
    const TextAttr attr = context.isFocused(item) ? lines::reversed() : TextAttr {};
    std::string text = item.displayTitle();
    if (text.empty() && item.customView() && !item.customView()->isHidden()) {
        // A custom view is drawn at half the line width, at least 8 columns, and only its first
        // line is used.
        auto drawn = context.drawView(*item.customView(), std::max(8, context.lineWidth() / 2));
        // The view's own marks (a marked segmented control) stay.
        if (drawn.empty() || context.isFocused(item))
            return TextLine(drawn.empty() ? std::string() : drawn.front().trimmedRight().plain(), attr);
        return drawn.front().trimmedRight();
    }
    if (text.empty() && !item.image().empty())
        text = lines::pictureName(item.image());
    // An item with neither title nor picture still shows as "?".
    if (text.empty())
        text = "?";
    return TextLine(item.isEnabled() ? "[" + text + "]" : "(" + text + ")", attr);
}

void ControlDrawers::install()
{
    ViewRenderers::addFor<kit::Label>(drawLabel);
    ViewRenderers::addFor<kit::Button>(drawButton);
    ViewRenderers::addFor<kit::TextField>(drawTextField);
    ViewRenderers::addFor<kit::SearchBar>(drawSearchBar);
    ViewRenderers::addFor<kit::TextView>(drawTextView);
    ViewRenderers::addFor<kit::Switch>(drawSwitch);
    ViewRenderers::addFor<kit::SegmentedControl>(drawSegments);
    ViewRenderers::addFor<kit::TabStrip>(drawTabStrip);
    ViewRenderers::addFor<kit::PickerView>(drawPicker);
    ViewRenderers::addFor<kit::Toolbar>(drawToolbar);
    // Pictures (avatars, icons) say nothing in text.
    ViewRenderers::addFor<kit::ImageView>([](kit::ImageView&, int, RenderContext&) -> std::optional<Drawing> { return Drawing {}; });
}

}
