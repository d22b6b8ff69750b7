#pragma once

#include "console/frame/DetachedCells.h"
#include "console/frame/Frame.h"
#include "console/frame/RowLinkCounts.h"
#include "console/frame/TableCursors.h"
#include "console/drawers/WebPageLoader.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace kit {
class Object;
class View;
class Window;
}

namespace console {

class CellMeasurer;

// The state the frames are drawn from, kept between frames: the terminal's
// width, the cursor in each list, the pages being fetched, the cells of
// rows out of view, and the last frame (which the input acts on).
class Presenter {
public:
    // Null: the shared window at every look.
    explicit Presenter(std::shared_ptr<kit::Window> window = nullptr);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    kit::Window& window() const;

    int columns() const { return columns_; }
    void setColumns(int columns);

    // Draws the window now. The kit measures text in this terminal's cells
    // from here on.
    const Frame& render();
    // Draws the window if what it shows changed since the last frame (the
    // kit marked it, or the cursor, focus or size changed): answers whether
    // it drew. One call per pass of the main loop draws once for every
    // change made in that pass.
    bool renderIfNeeded();
    // Frames drawn so far.
    int renderCount() const { return renderCount_; }
    // The last frame drawn.
    const Frame& frame() const { return frame_; }

    // Lines of the body the terminal shows at once, 0 when it shows all
    // (line mode): long lists then draw only the rows near the cursor.
    int viewportHeight() const { return viewportHeight_; }
    void setViewportHeight(int lines);
    // Where the console shows the last frame's body, once composed: its
    // first line shown and how many. The pictures of the boxes there and a
    // screenful either side are fetched (Frame::askWanted). Until a console
    // says, each frame asks for its first lines.
    void showLines(int top, int count);

    // The field Tab rests on (switches and other controls have no keyboard
    // to show it), drawn highlighted.
    std::shared_ptr<kit::View> focus() const;
    // The same, or the bar button Tab rests on.
    std::shared_ptr<kit::Object> focusedObject() const { return focus_.lock(); }
    void setFocus(std::weak_ptr<kit::Object> field);

    // What the platform's services say to the user (an address opened, a
    // link copied), for the status line or the next frame in line mode.
    void notify(std::string message);
    std::vector<std::string> takeNotices();

    // The text inputs the user typed into, whichever console took the keys:
    // their text is the user's work until it is sent.
    void noteTyped(const std::shared_ptr<kit::View>& input);
    std::vector<std::shared_ptr<kit::View>> typedInputs();

    TableCursors& cursors() { return cursors_; }
    WebPageLoader& pages() { return pages_; }
    DetachedCells& cells() { return cells_; }

private:
    void installMeasurer();
    void askShown();

    std::shared_ptr<kit::Window> window_;
    int columns_ = 80;
    int viewportHeight_ = 0;
    int shownTop_ = 0;
    int shownCount_ = -1;
    int renderCount_ = 0;
    std::weak_ptr<kit::Object> focus_;
    std::vector<std::string> notices_;
    std::vector<std::weak_ptr<kit::View>> typed_;
    std::shared_ptr<CellMeasurer> measurer_;
    TableCursors cursors_;
    WebPageLoader pages_;
    DetachedCells cells_;
    RowLinkCounts linkCounts_;
    Frame frame_;
};

}
