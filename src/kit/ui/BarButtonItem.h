#pragma once

#include "kit/ui/Display.h"
#include "kit/base/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kit {

class View;

// A button of a navigation bar or toolbar: a title, an image, a system kind
// or a custom view. Its target is held weakly, as the platform did.
class BarButtonItem : public Object {
public:
    enum class SystemItem {
        Done, Cancel, Edit, Save, Add, FlexibleSpace, FixedSpace, Compose, Reply, Action,
        Organize, Bookmarks, Search, Refresh, Stop, Camera, Trash, Play, Pause, Rewind, FastForward
    };
    enum class Style { Plain, Bordered, Done };
    using Action = std::function<void(BarButtonItem& sender)>;

    BarButtonItem() = default;
    static std::shared_ptr<BarButtonItem> withTitle(std::string title, Style style = Style::Bordered);
    static std::shared_ptr<BarButtonItem> withImage(std::string image, Style style = Style::Plain);
    static std::shared_ptr<BarButtonItem> withSystemItem(SystemItem item);
    static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);
    static std::shared_ptr<BarButtonItem> flexibleSpace() { return withSystemItem(SystemItem::FlexibleSpace); }

    const std::string& title() const { return title_; }
    void setTitle(std::string t)
    {
        if (t == title_) return;
        title_ = std::move(t);
        Display::setNeeded();
    }
    const std::string& image() const { return image_; }
    void setImage(std::string name)
    {
        if (name == image_) return;
        image_ = std::move(name);
        Display::setNeeded();
    }
    const std::optional<SystemItem>& systemItem() const { return systemItem_; }
    Style style() const { return style_; }
    void setStyle(Style s) { style_ = s; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on)
    {
        if (on == enabled_) return;
        enabled_ = on;
        Display::setNeeded();
    }
    const std::shared_ptr<View>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> v)
    {
        customView_ = std::move(v);
        Display::setNeeded();
    }
    double width() const { return width_; }
    void setWidth(double w) { width_ = w; }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    bool isSpace() const;

    // One action; setting another replaces it.
    void setTarget(std::weak_ptr<const void> target, Action action);
    template<class T>
    void setTarget(const std::shared_ptr<T>& target, void (T::*method)())
    {
        std::weak_ptr<T> weak = target;
        setTarget(std::weak_ptr<const void>(target), [weak, method](BarButtonItem&) {
            if (auto t = weak.lock()) ((*t).*method)(); });
    }
    template<class T>
    void setTarget(const std::shared_ptr<T>& target, void (T::*method)(BarButtonItem&))
    {
        std::weak_ptr<T> weak = target;
        setTarget(std::weak_ptr<const void>(target), [weak, method](BarButtonItem& sender) {
            if (auto t = weak.lock()) ((*t).*method)(sender); });
    }
    // An action without a target; it holds whatever its closure captures.
    void setAction(Action action);
    bool hasAction() const;

    // Simulates a press: runs the action when the item is enabled and its
    // target still lives. Answers whether the action ran.
    bool sendAction();

    // "Done", "Cancel", ... for system items, else the title.
    std::string displayTitle() const;
    // `[Done]`, `[Reply disabled]`, `["Login" done]` for describe() and tests.
    std::string describe() const;

private:
    std::string title_;
    std::string image_;
    std::optional<SystemItem> systemItem_;
    Style style_ = Style::Plain;
    bool enabled_ = true;
    std::shared_ptr<View> customView_;
    double width_ = 0;
    int tag_ = 0;
    bool weakTarget_ = false;
    std::weak_ptr<const void> target_;
    Action action_;
};

std::string systemItemName(BarButtonItem::SystemItem item);

}
