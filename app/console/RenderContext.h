#pragma once

#include "console/Frame.h"

#include <memory>
#include <string>

namespace kit {
class View;
class WebView;
}

namespace console {

// What a view's renderer may record while it draws: numbered links and
// fields, and controls that can be pressed by title.
class RenderContext {
public:
    virtual ~RenderContext() = default;

    // Points per terminal column, for placing views by their frames.
    virtual double pointsPerColumn() const = 0;
    // Whether what is being drawn takes input (nothing under an alert does);
    // numbers are only given out when it does.
    virtual bool interactive() const = 0;

    // Answers the link's number (from 1), or 0 when not interactive.
    virtual int addLink(std::string url, std::weak_ptr<kit::WebView> page = {}) = 0;
    // Answers the field's number (from 1), or 0.
    virtual int addField(const std::shared_ptr<kit::View>& field) = 0;
    virtual void addControl(FrameControl control) = 0;
};

}
