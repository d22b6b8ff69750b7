#pragma once

#include "console/frame/RenderContext.h"
#include "console/text/TextLine.h"

#include <functional>
#include <optional>
#include <vector>

namespace kit {
class View;
}

namespace console {

// What a drawer makes of its view.
struct Drawing {
    Drawing() = default;
    Drawing(std::vector<TextLine> lines)
        : lines(std::move(lines))
    {
    }

    std::vector<TextLine> lines;
    // Whole lines from the left edge of the frame (lists, pages, notices),
    // rather than lines shared with the views beside this one.
    bool alone = false;
    // Notices (loading, errors) come before what starts at the same height.
    bool notice = false;
};

// The registry of drawers: every kind of view is drawn by the drawer
// registered for its class (or a base class of it). A drawer answers the
// lines of its view, at most `width` columns wide, or nothing to leave the
// view to an older drawer; the view's subviews are then not drawn
// separately. A view no drawer takes is drawn as its subviews.
//
// The newest drawer for a view is asked first, so a drawer for a subclass
// registered after its base class's drawer wins. The presenter's own drawers
// are registered by Drawers::install(); a drawer of a new kind of view goes
// into that list (or lives in a Registration while it is needed):
//
//     ViewRenderers::addFor<StyledTextView>([](StyledTextView& view, int width, RenderContext& context)
//         -> std::optional<Drawing> {
//         std::vector<TextLine> lines = ...;  // context.addLink(url) numbers a link
//         return lines;
//     });
class ViewRenderers {
public:
    using Drawer = std::function<std::optional<Drawing>(kit::View& view, int width, RenderContext& context)>;
    // A drawer that answers lines alone.
    using Renderer = std::function<std::optional<std::vector<TextLine>>(kit::View& view, int width, RenderContext& context)>;

    // A drawer asked about every view. Answers an id for remove().
    static int add(Renderer renderer);
    // A drawer asked only about views of class V and its subclasses.
    template<class V, class F>
    static int addFor(F drawer)
    {
        return addTyped([](kit::View& view) { return dynamic_cast<V*>(&view) != nullptr; },
            [drawer = std::move(drawer)](kit::View& view, int width, RenderContext& context) -> std::optional<Drawing> {
                return drawer(static_cast<V&>(view), width, context);
            });
    }
    static void remove(int id);

    // The newest drawer's answer for the view, or nothing.
    static std::optional<Drawing> draw(kit::View& view, int width, RenderContext& context);

    // Adds a drawer for as long as it lives.
    class Registration {
    public:
        explicit Registration(Renderer renderer)
            : id_(add(std::move(renderer)))
        {
        }
        explicit Registration(int id)
            : id_(id)
        {
        }
        ~Registration() { remove(id_); }
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        int id_;
    };

private:
    static int addTyped(std::function<bool(kit::View&)> matches, Drawer drawer);
};

}
