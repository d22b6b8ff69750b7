#pragma once

#include "console/frame/Frame.h"
#include "console/frame/RenderContext.h"
#include "console/text/TextLine.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kit {
class ActionSheet;
class AlertView;
class NavigationController;
class TabBarController;
class View;
class ViewController;
class Window;
}

namespace console {

// Draws what the window shows as one frame of text: the controllers give
// the bars, the views give the body in reading order (each view by the
// drawer registered for its kind, see ViewRenderers), and the window's
// presented objects give the boxes on top.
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
        RowLinkCounts& linkCounts;
        // Body lines shown at once, 0 for all.
        int viewportHeight = 0;
        std::weak_ptr<kit::Object> focus;
    };

    FrameRenderer(State state, int width, double pointsPerColumn);

    Frame render(const kit::Window& window);

    // RenderContext
    double pointsPerColumn() const override { return pointsPerColumn_; }
    bool setMeasuring(bool measuring) override { return std::exchange(measuring_, measuring); }
    bool measuring() const override { return measuring_; }
    int lineWidth() const override { return width_; }
    int viewportHeight() const override { return state_.viewportHeight; }
    std::vector<TextLine> drawView(kit::View& view, int width) override;
    int addLink(std::string url, std::weak_ptr<kit::WebView> page = {}) override;
    int addLink(std::string url, std::function<std::string(const std::shared_ptr<kit::TableView>& list)> follow) override;
    int linksCounted() const override { return linksCounted_; }
    void skipLinks(int count) override;
    int addField(const std::shared_ptr<kit::View>& field) override;
    void addControl(FrameControl control) override;
    bool isFocused(const kit::Object& field) const override;
    void addBox(std::vector<TextLine> box) override;
    int boxWidth() const override;
    bool claimRows(const std::shared_ptr<kit::TableView>& table, std::vector<int> sectionRows, int cursor) override;
    void offerRetry(const std::shared_ptr<kit::ErrorView>& notice) override;
    int markRow(const kit::IndexPath& indexPath, int number) override;
    TableCursors& cursors() override { return state_.cursors; }
    WebPageLoader& pages() override { return state_.pages; }
    DetachedCells& cells() override { return state_.cells; }
    RowLinkCounts& linkCounts() override { return state_.linkCounts; }

private:
    struct ScreenLines {
        std::vector<TextLine> header;
        std::vector<TextLine> body;
        std::vector<TextLine> footer;
    };
    struct Block;

    ScreenLines renderController(const std::shared_ptr<kit::ViewController>& vc, int width);
    std::vector<TextLine> navigationBar(kit::NavigationController& nav, int width);
    // The bar of `top`, in `nav` when it has one (for its back button).
    std::vector<TextLine> navigationBar(kit::ViewController& top, kit::NavigationController* nav, int width);
    std::vector<TextLine> tabBar(kit::TabBarController& tabs, int width);

    void collect(kit::View& view, double x, double y, std::vector<Block>& out);
    std::vector<TextLine> layout(std::vector<Block> blocks, int width);
    int columnsFor(double points) const;

    std::vector<TextLine> alertBox(kit::AlertView& alert, int width);
    std::vector<TextLine> sheetBox(kit::ActionSheet& sheet, int width);
    std::vector<TextLine> controllerBox(const std::shared_ptr<kit::ViewController>& vc, const std::string& title, int width);

    void markRows();

    State state_;
    int width_;
    double pointsPerColumn_;
    bool interactive_ = true;
    bool tableTaken_ = false;
    bool measuring_ = false;
    int linksCounted_ = 0;
    Frame frame_;
    std::vector<std::vector<TextLine>> progressBoxes_;
};

}
