#pragma once

#include "console/text/TextLine.h"

#include <memory>
#include <string>

namespace kit {
class BarButtonItem;
}

namespace console {

class RenderContext;

// The drawers of text and controls: labels, buttons, text fields, text
// views, search bars, switches, segmented controls, tab strips, pickers and
// toolbars; pictures draw nothing.
class ControlDrawers {
public:
    static void install();

    // A bar button as "[Title]" ("(Title)" when disabled), or its custom
    // view's text; reversed while Tab rests on it.
    static TextLine barItemText(const kit::BarButtonItem& item, RenderContext& context);
};

}
