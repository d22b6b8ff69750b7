#pragma once

#include "console/DetachedCells.h"
#include "console/Frame.h"
#include "console/TableCursors.h"
#include "console/WebPageLoader.h"

#include <memory>

namespace kit {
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
    // The last frame drawn.
    const Frame& frame() const { return frame_; }

    TableCursors& cursors() { return cursors_; }
    WebPageLoader& pages() { return pages_; }

private:
    void installMeasurer();

    std::shared_ptr<kit::Window> window_;
    int columns_ = 80;
    std::shared_ptr<CellMeasurer> measurer_;
    TableCursors cursors_;
    WebPageLoader pages_;
    DetachedCells cells_;
    Frame frame_;
};

}
