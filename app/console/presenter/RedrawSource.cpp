#include "console/presenter/RedrawSource.h"

#include "console/presenter/Presenter.h"

#include "kit/ui/Display.h"

namespace console {

RedrawSource::RedrawSource(Presenter& presenter, std::function<void(const Frame&)> paint)
    : presenter_(presenter)
    , paint_(std::move(paint))
{
}

RedrawSource::~RedrawSource()
{
    stop();
}

void RedrawSource::start()
{
    if (started_)
        return;
    started_ = true;
    kit::RunLoop::main().addSource(this);
}

void RedrawSource::stop()
{
    if (!started_)
        return;
    started_ = false;
    kit::RunLoop::main().removeSource(this);
}

void RedrawSource::collect(std::vector<pollfd>&, double& timeoutSeconds)
{
    // A change made since the last look is drawn without waiting.
    if (paintWanted_ || kit::Display::isNeeded())
        timeoutSeconds = 0;
}

void RedrawSource::dispatch(std::span<const pollfd>)
{
    paintIfNeeded();
}

void RedrawSource::paintIfNeeded()
{
    presenter_.renderIfNeeded();
    // The keys may have drawn a frame already to act on it: that one is painted.
    if (!paintWanted_ && presenter_.renderCount() == paintedRender_)
        return;
    paintWanted_ = false;
    paintedRender_ = presenter_.renderCount();
    if (paint_)
        paint_(presenter_.frame());
}

}
