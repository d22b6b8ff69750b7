/*
 * Keeps the state frames are drawn from and, before each render, installs a text measurer sized to
 * the terminal's columns as the kit's shared one.
 */
#include "console/Presenter.h"

#include "console/CellMeasurer.h"
#include "console/FrameRenderer.h"

#include "kit/ui/Window.h"

#include <algorithm>

namespace console {

namespace {

// Room kept for the row numbers in front of every row.
constexpr int kGutter = 5;

}

Presenter::Presenter(std::shared_ptr<kit::Window> window)
    : window_(std::move(window))
{
}

Presenter::~Presenter()
{
    // The measurer is only unset while it is still the shared one, so a measurer installed
    // elsewhere later stays.
    if (measurer_ && kit::TextMeasurer::shared() == measurer_)
        kit::TextMeasurer::setShared(nullptr);
}

kit::Window& Presenter::window() const
{
    return window_ ? *window_ : *kit::Window::shared();
}

void Presenter::setColumns(int columns)
{
    columns_ = std::max(columns, 20);
}

void Presenter::installMeasurer()
{
    double points = window().frame().width;
    if (points <= 0)
        points = 320;
    // For example, 320 points over 80 columns gives 320 / 75 ≈ 4.27 points per column; the
    // 20-column floor keeps the divisor positive.
    const double perColumn = points / (columns_ - kGutter);
    if (!measurer_ || measurer_->pointsPerColumn() != perColumn || kit::TextMeasurer::shared() != measurer_) {
        measurer_ = std::make_shared<CellMeasurer>(perColumn);
        kit::TextMeasurer::setShared(measurer_);
    }
}

const Frame& Presenter::render()
{
    installMeasurer();
    FrameRenderer renderer({ cursors_, pages_, cells_ }, columns_, measurer_->pointsPerColumn());
    frame_ = renderer.render(window());
    cells_.sweep();
    return frame_;
}

}
