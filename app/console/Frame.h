#pragma once

#include "console/TextLine.h"

#include "kit/ui/IndexPath.h"

#include <memory>
#include <string>
#include <vector>

namespace kit {
class Object;
class AlertView;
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

// A numbered row of the table that the cursor moves in.
struct FrameRow {
    kit::IndexPath indexPath;
    int firstLine = 0; // in the body
    int lineCount = 1;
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

    // The table whose rows are numbered, with its rows in order.
    std::weak_ptr<kit::TableView> table;
    std::vector<FrameRow> rows;
    // Index into rows, or -1.
    int cursor = -1;

    std::vector<FrameLink> links;
    // Inputs numbered from 1: text fields, text views, search bars,
    // switches, segmented controls, tab strips and pickers.
    std::vector<std::weak_ptr<kit::View>> fields;
    std::vector<FrameControl> controls;

    // The alert or action sheet that takes all input, if one is up.
    std::weak_ptr<kit::AlertView> alert;
    std::weak_ptr<kit::ActionSheet> sheet;

    // The lines to show in `height` lines, with the footer at the bottom and
    // the body scrolled from `*scroll` as little as needed to show the
    // cursor's row; 0 shows the whole body. `highlight` receives the cursor's
    // lines in the result (first, count), or count 0.
    std::vector<TextLine> compose(int height, int* scroll = nullptr, std::pair<int, int>* highlight = nullptr) const;
    // Plain text, one line each, without trailing blanks.
    std::string text(int height = 0) const;
};

}
