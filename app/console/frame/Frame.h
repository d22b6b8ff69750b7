#pragma once

#include "console/text/TextLine.h"

#include "kit/ui/IndexPath.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {
class Object;
class AlertView;
class ErrorView;
class ActionSheet;
class BarButtonItem;
class TableView;
class View;
class WebView;
}

namespace console {

// A link shown with a number; a web page's links go back to their page.
struct FrameLink {
    std::string url;
    std::weak_ptr<kit::WebView> webView;
    // Set for the links and pictures of styled text: following one taps it
    // where it is drawn, in its row, as a finger would. It gets the frame's
    // list (for rows drawn from cells the list has not made) and answers why
    // it could not, or nothing.
    std::function<std::string(const std::shared_ptr<kit::TableView>& list)> follow;
};

// Something on the frame that can be pressed by its title: a button, a bar
// button, a segment, a tab of a strip or of the tab bar.
struct FrameControl {
    enum class Kind { Button, BarButton, Segment, StripTab, Tab };
    Kind kind = Kind::Button;
    std::string title;
    // The button, bar button item, segmented control, strip or tab bar controller.
    std::weak_ptr<kit::Object> target;
    // The segment or tab.
    int index = -1;
};

// A numbered row of the list, as drawn.
struct FrameRow {
    kit::IndexPath indexPath;
    // From 1, as the user sees it.
    int number = 0;
    // In the body; -1 for a row drawn in a box on top.
    int firstLine = 0;
    int lineCount = 1;
};

// Where the body is scrolled to, kept by the console from one frame to the
// next. The view holds on to a row rather than to a line, so that it stays
// put when a long list draws another stretch of its rows.
struct BodyScroll {
    // The number of the row the view is anchored to, or 0 for the body's top.
    int anchorRow = 0;
    // Lines from the anchor's first line down to the first line shown.
    int offset = 0;
    // The cursor's row when the frame was last composed: a row the cursor
    // moves to is brought into view whole, as far as it fits.
    int cursorShown = 0;
};

// Where the cursor's row shows in a composed screen: its lines, and whether
// its first line (a post's header, a list row's only line) is among them.
struct CursorLines {
    int first = 0;
    int count = 0;
    bool header = false;
};

// One drawing of the window: the bars above, the screen's body, the bars
// below and the boxes on top (pop-overs, progress, sheets, alerts, bottom
// first), with what can be acted on by number or title.
class Frame {
public:
    int width = 80;
    std::vector<TextLine> header;
    std::vector<TextLine> body;
    std::vector<TextLine> footer;
    std::vector<std::vector<TextLine>> boxes;

    // The list whose rows are numbered: its rows per section, the rows drawn
    // (a long list draws those near the cursor), and the number of the row
    // under the cursor, or 0.
    std::weak_ptr<kit::TableView> table;
    std::vector<int> sectionRows;
    std::vector<FrameRow> rows;
    int cursor = 0;
    // A page that did not come and can be asked for again (r).
    std::weak_ptr<kit::ErrorView> retry;

    // The body line with the caret of the input being typed into, or -1.
    int caretLine = -1;

    std::vector<FrameLink> links;
    // Inputs numbered from 1: text fields, text views, search bars,
    // switches, segmented controls, tab strips and pickers.
    std::vector<std::weak_ptr<kit::View>> fields;
    std::vector<FrameControl> controls;

    // The alert or action sheet that takes all input, if one is up.
    std::weak_ptr<kit::AlertView> alert;
    std::weak_ptr<kit::ActionSheet> sheet;

    // Rows of the numbered list, drawn or not.
    int rowCount() const;
    // The row with that number (from 1), or nothing.
    std::optional<kit::IndexPath> indexPathOfRow(int number) const;
    // Its number, or 0.
    int numberOfRow(const kit::IndexPath& indexPath) const;
    // The drawn row with that number, or null.
    const FrameRow* drawnRow(int number) const;

    // Lines of the body shown at once in `height` lines of terminal.
    int bodyHeight(int height) const;
    // The lines to show in `height` lines, with the footer at the bottom and
    // the body scrolled as `*scroll` says, moved as little as needed to show
    // the cursor's row; `*scroll` receives where it ended. 0 shows the whole
    // body. `cursor` receives the cursor's lines in the result, count 0
    // when none shows.
    std::vector<TextLine> compose(int height, BodyScroll* scroll = nullptr, CursorLines* cursorLines = nullptr) const;
    // Plain text, one line each, without trailing blanks.
    std::string text(int height = 0) const;
    // Asks what the body's lines [first, first + count) want (the pictures
    // of boxes that show or are near), each line once.
    void askWanted(int first, int count) const;
};

}
