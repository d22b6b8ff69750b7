/*
 * Keeps one process-wide list of drawers in the order they were added, each with an optional
 * filter. draw asks the drawers that fit the view's class, newest first, and returns the first
 * drawing any gives. Candidate lists are cached per typeid and discarded on every add or remove.
 * Plain renderers are wrapped so that returned lines become a Drawing.
 */
#include "console/frame/ViewRenderers.h"

#include "kit/ui/View.h"

#include <algorithm>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace console {

namespace {

struct Entry {
    int id = 0;
    // Null for a drawer asked about every view.
    std::function<bool(kit::View&)> matches;
    ViewRenderers::Drawer drawer;
    // Set by remove so that a candidate list still held by a running draw skips the drawer.
    bool removed = false;
};

using Candidates = std::vector<std::shared_ptr<Entry>>;

struct Registry {
    std::vector<std::shared_ptr<Entry>> entries;
    // The drawers that may take a view of each class, newest first: a frame
    // asks about hundreds of views, and most drawers would refuse them.
    std::unordered_map<std::type_index, std::shared_ptr<const Candidates>> byClass;
    int nextId = 1;
};

Registry& registry()
{
    static Registry r;
    return r;
}

int insert(std::function<bool(kit::View&)> matches, ViewRenderers::Drawer drawer)
{
    auto& r = registry();
    auto entry = std::make_shared<Entry>();
    entry->id = r.nextId++;
    entry->matches = std::move(matches);
    entry->drawer = std::move(drawer);
    r.entries.push_back(std::move(entry));
    // A new drawer may fit classes already cached, so every list is rebuilt on its next use.
    r.byClass.clear();
    return r.entries.back()->id;
}

std::shared_ptr<const Candidates> candidatesFor(kit::View& view)
{
    auto& r = registry();
    const std::type_index type(typeid(view));
    if (auto it = r.byClass.find(type); it != r.byClass.end())
        return it->second;
    auto list = std::make_shared<Candidates>();
    // Walking backwards puts the newest drawer first. matches runs on the first view of a class
    // asked about, and its answer stands for every later view of that class until the cache is
    // cleared.
    for (auto it = r.entries.rbegin(); it != r.entries.rend(); ++it)
        if (!(*it)->matches || (*it)->matches(view))
            list->push_back(*it);
    r.byClass.emplace(type, list);
    return list;
}

}

int ViewRenderers::add(Renderer renderer)
{
    return insert(nullptr, [renderer = std::move(renderer)](kit::View& view, int width, RenderContext& context) -> std::optional<Drawing> {
        if (auto lines = renderer(view, width, context))
            return Drawing(std::move(*lines));
        return std::nullopt;
    });
}

int ViewRenderers::addTyped(std::function<bool(kit::View&)> matches, Drawer drawer)
{
    return insert(std::move(matches), std::move(drawer));
}

void ViewRenderers::remove(int id)
{
    auto& r = registry();
    for (auto& e : r.entries)
        if (e->id == id)
            e->removed = true;
    // Both steps are needed: erasing alone would leave the entry live in candidate lists held
    // elsewhere.
    std::erase_if(r.entries, [id](const std::shared_ptr<Entry>& e) { return e->id == id; });
    r.byClass.clear();
}

std::optional<Drawing> ViewRenderers::draw(kit::View& view, int width, RenderContext& context)
{
    // Held while the drawers run: a drawer may add or remove drawers.
    const auto candidates = candidatesFor(view);
    // An empty answer passes the view on to older drawers; none taking it yields nothing.
    for (const auto& entry : *candidates)
        if (!entry->removed)
            if (auto drawing = entry->drawer(view, width, context))
                return drawing;
    return std::nullopt;
}

}
