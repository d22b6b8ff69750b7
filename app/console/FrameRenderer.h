#pragma once

#include "console/Frame.h"
#include "console/RenderContext.h"
#include "console/TextLine.h"

#include "kit/ui/IndexPath.h"

#include <memory>
#include <string>
#include <vector>

namespace kit {
class ActionSheet;
class AlertView;
class NavigationController;
class Popover;
class TabBarController;
class TableView;
class TableViewCell;
class View;
class ViewController;
class Window;
}

namespace console {

class DetachedCells;
class TableCursors;
class WebPageLoader;

// Draws what the window shows as one frame of text, generically: the
// controllers give the bars, the views give the body in reading order,
// and the window's presented objects give the boxes on top.
//
//   < Forums          Slatewise          [Login]    navigation bar
//   ----------------------------------------------
//   == General                                      section title
//   > 1 Announcements                          >    row (cursor, accessory)
//       News and updates
//     2 Chat                                   >
//   ----------------------------------------------
//   [1 Forums]  2 Messages (3)  3 Search            tab bar, badges in brackets
//
// Only the layer that takes input (the alert, else the sheet, else the
// pop-over, else the screen) numbers its rows, links and fields.
class FrameRenderer : public RenderContext {
public:
    struct State {
        TableCursors& cursors;
        WebPageLoader& pages;
        DetachedCells& cells;
    };

    FrameRenderer(State state, int width, double pointsPerColumn);

    Frame render(const kit::Window& window);

    // The lines of a view and everything in it, `width` columns wide.
    std::vector<TextLine> renderView(kit::View& view, int width);

    // RenderContext
    double pointsPerColumn() const override { return pointsPerColumn_; }
    bool interactive() const override { return interactive_; }
    int addLink(std::string url, std::weak_ptr<kit::WebView> page = {}) override;
    int addField(const std::shared_ptr<kit::View>& field) override;
    void addControl(FrameControl control) override;

private:
    struct ScreenLines {
        std::vector<TextLine> header;
        std::vector<TextLine> body;
        std::vector<TextLine> footer;
    };
    struct Block;

    ScreenLines renderController(const std::shared_ptr<kit::ViewController>& vc, int width);
    std::vector<TextLine> navigationBar(kit::NavigationController& nav, int width);
    std::vector<TextLine> tabBar(kit::TabBarController& tabs, int width);
    std::string barItemText(const std::shared_ptr<kit::BarButtonItem>& item);

    void collect(kit::View& view, double x, double y, std::vector<Block>& out);
    std::vector<TextLine> layout(std::vector<Block> blocks, int width);
    int columnsFor(double points) const;

    std::vector<TextLine> renderTable(const std::shared_ptr<kit::TableView>& table, int width);
    std::vector<TextLine> renderRow(kit::TableView& table, const kit::IndexPath& indexPath, int width);
    std::vector<TextLine> renderCell(kit::TableViewCell& cell, int width);
    std::vector<TextLine> renderWebView(const std::shared_ptr<kit::WebView>& web, int width);

    std::vector<TextLine> alertBox(kit::AlertView& alert, int width);
    std::vector<TextLine> sheetBox(kit::ActionSheet& sheet, int width);
    std::vector<TextLine> controllerBox(const std::shared_ptr<kit::ViewController>& vc, const std::string& title, int width);
    static std::vector<TextLine> boxed(const std::vector<TextLine>& inner, int innerWidth);
    int boxWidth() const;

    void markRows();

    State state_;
    int width_;
    double pointsPerColumn_;
    bool interactive_ = true;
    bool tableTaken_ = false;
    Frame frame_;
    // Rows of the numbered table by their marks, in order.
    std::vector<kit::IndexPath> markedRows_;
    std::vector<std::vector<TextLine>> progressBoxes_;
};

}
