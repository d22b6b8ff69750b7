#include "console/presenter/Presenter.h"

#include "console/pictures/FetchedPictures.h"
#include "console/pictures/PictureCanvases.h"
#include "console/text/CellMeasurer.h"
#include "console/presenter/FrameRenderer.h"

#include "kit/ui/Display.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Popover.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/Window.h"

#include <algorithm>
#include <utility>

namespace console {

namespace {

// Room kept for the row numbers in front of every row.
constexpr int kGutter = 5;

void markForLayout(kit::View& view)
{
    view.setNeedsLayout();
    for (const auto& sub : view.subviews())
        markForLayout(*sub);
}

// Every loaded screen, shown or not (other tabs, screens lower in a stack).
void layOutAgain(kit::ViewController& screen)
{
    if (screen.isViewLoaded()) {
        markForLayout(*screen.view());
        screen.view()->layoutIfNeeded();
    }
    if (auto tabs = dynamic_cast<kit::TabBarController*>(&screen))
        for (const auto& tab : tabs->viewControllers())
            layOutAgain(*tab);
    if (auto nav = dynamic_cast<kit::NavigationController*>(&screen))
        for (const auto& below : nav->viewControllers())
            layOutAgain(*below);
}

}

Presenter::Presenter(std::shared_ptr<kit::Window> window)
    : window_(std::move(window))
{
}

Presenter::~Presenter()
{
    if (measurer_ && kit::TextMeasurer::shared() == measurer_)
        kit::TextMeasurer::setShared(nullptr);
}

kit::Window& Presenter::window() const
{
    return window_ ? *window_ : *kit::Window::shared();
}

void Presenter::setColumns(int columns)
{
    columns = std::max(columns, 20);
    if (columns == columns_)
        return;
    columns_ = columns;
    // Screens made from here on measure their text in this terminal's cells.
    installMeasurer();
    kit::Display::setNeeded();
}

void Presenter::setViewportHeight(int lines)
{
    lines = std::max(lines, 0);
    if (lines == viewportHeight_)
        return;
    viewportHeight_ = lines;
    kit::Display::setNeeded();
}

std::shared_ptr<kit::View> Presenter::focus() const
{
    return std::dynamic_pointer_cast<kit::View>(focus_.lock());
}

void Presenter::setFocus(std::weak_ptr<kit::Object> field)
{
    focus_ = std::move(field);
    kit::Display::setNeeded();
}

void Presenter::installMeasurer()
{
    double points = window().frame().width;
    if (points <= 0)
        points = 320;
    const double perColumn = points / (columns_ - kGutter);
    if (!measurer_ || measurer_->pointsPerColumn() != perColumn || kit::TextMeasurer::shared() != measurer_) {
        measurer_ = std::make_shared<CellMeasurer>(perColumn);
        kit::TextMeasurer::setShared(measurer_);
        // What was laid out with other measures (before the first frame, or
        // at another width) is laid out again with these.
        cells_ = DetachedCells {};
        auto& w = window();
        if (auto root = w.rootViewController())
            layOutAgain(*root);
        for (const auto& modal : w.modalViewControllers())
            layOutAgain(*modal);
        if (auto popover = w.topPopover(); popover && popover->contentViewController())
            layOutAgain(*popover->contentViewController());
    }
}

void Presenter::showLines(int top, int count)
{
    shownTop_ = std::max(top, 0);
    shownCount_ = std::max(count, 0);
    askShown();
}

void Presenter::askShown()
{
    const int body = static_cast<int>(frame_.body.size());
    const int count = shownCount_ >= 0 ? shownCount_ : (viewportHeight_ > 0 ? viewportHeight_ : body);
    const int near = std::max(count, viewportHeight_);
    frame_.askWanted(shownTop_ - near, count + 2 * near);
}

const Frame& Presenter::render()
{
    installMeasurer();
    // What this frame draws of the pictures kept stays kept.
    PictureCanvases::shared().startFrame();
    FetchedPictures::shared().startFrame();
    FrameRenderer renderer({ cursors_, pages_, cells_, linkCounts_, viewportHeight_, focus_ }, columns_, measurer_->pointsPerColumn());
    frame_ = renderer.render(window());
    // Until the console says where it shows the body (after composing each
    // frame), the body's first lines show.
    if (shownCount_ < 0)
        askShown();
    cells_.sweep();
    // Drawing lays views out, which marks them; what it changed is drawn already.
    kit::Display::take();
    ++renderCount_;
    return frame_;
}

bool Presenter::renderIfNeeded()
{
    if (!kit::Display::isNeeded() && renderCount_ > 0)
        return false;
    render();
    return true;
}

void Presenter::notify(std::string message)
{
    notices_.push_back(std::move(message));
    kit::Display::setNeeded();
}

std::vector<std::string> Presenter::takeNotices()
{
    return std::exchange(notices_, {});
}

void Presenter::noteTyped(const std::shared_ptr<kit::View>& input)
{
    if (!input)
        return;
    std::erase_if(typed_, [](const std::weak_ptr<kit::View>& v) { return v.expired(); });
    for (const auto& v : typed_)
        if (v.lock() == input)
            return;
    typed_.push_back(input);
}

std::vector<std::shared_ptr<kit::View>> Presenter::typedInputs()
{
    std::vector<std::shared_ptr<kit::View>> out;
    for (const auto& v : typed_)
        if (auto view = v.lock())
            out.push_back(std::move(view));
    return out;
}

}
