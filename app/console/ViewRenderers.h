#pragma once

#include "console/RenderContext.h"
#include "console/TextLine.h"

#include <functional>
#include <optional>
#include <vector>

namespace kit {
class View;
}

namespace console {

// Drawers for views that the generic drawing does not know (the styled text
// of posts, say). A drawer answers the lines of a view it knows, at most
// `width` columns wide, or nothing to leave the view to the others; the
// view's subviews are then not drawn separately. The newest drawer is
// asked first.
//
//     console::ViewRenderers::Registration styled([](kit::View& view, int width, console::RenderContext& context)
//         -> std::optional<std::vector<console::TextLine>> {
//         auto text = dynamic_cast<StyledTextView*>(&view);
//         if (!text) return std::nullopt;
//         ...
//     });
class ViewRenderers {
public:
    using Renderer = std::function<std::optional<std::vector<TextLine>>(kit::View& view, int width, RenderContext& context)>;

    // Answers an id for remove().
    static int add(Renderer renderer);
    static void remove(int id);
    static std::optional<std::vector<TextLine>> render(kit::View& view, int width, RenderContext& context);

    // Adds a drawer for as long as it lives (a static one: the program's life).
    class Registration {
    public:
        explicit Registration(Renderer renderer)
            : id_(add(std::move(renderer)))
        {
        }
        ~Registration() { remove(id_); }
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        int id_;
    };
};

}
