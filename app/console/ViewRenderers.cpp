/*
 * Keeps a process-wide list of drawers with their ids and asks them, newest first, to draw a view
 * until one answers.
 */
#include "console/ViewRenderers.h"

#include <algorithm>
#include <utility>

namespace console {

namespace {

struct Entry {
    int id;
    ViewRenderers::Renderer renderer;
};

std::vector<Entry>& entries()
{
    static std::vector<Entry> list;
    return list;
}

}

int ViewRenderers::add(Renderer renderer)
{
    // Ids start at 1 and are never reused, so removing a stale id removes nothing.
    static int next = 1;
    const int id = next++;
    entries().push_back({ id, std::move(renderer) });
    return id;
}

void ViewRenderers::remove(int id)
{
    std::erase_if(entries(), [id](const Entry& e) { return e.id == id; });
}

std::optional<std::vector<TextLine>> ViewRenderers::render(kit::View& view, int width, RenderContext& context)
{
    // A copy: a drawer may add or remove drawers.
    const auto list = entries();
    // The list is walked in reverse because add() appends.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (auto lines = it->renderer(view, width, context))
            return lines;
    return std::nullopt;
}

}
