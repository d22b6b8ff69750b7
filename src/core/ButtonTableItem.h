#pragma once

#include "kit/ui/Control.h"
#include "kit/ui/TableItem.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace cq {

// A row of up to three buttons (left, centre, right) with an optional caption
// under them, or the caption alone: pagers, load-more rows, form buttons.
//
// A button exists when its title is set, even to an empty text. Targets are
// held weakly, as the platform held them: a target that is gone gets nothing.
class ButtonTableItem : public kit::TableItem {
public:
    using Action = kit::Control::Action;

    // What one button does: `action` runs while `target` lives.
    struct Binding {
        std::optional<std::string> title;
        std::weak_ptr<const void> target;
        Action action;

        bool exists() const { return title.has_value(); }
    };

    ButtonTableItem() = default;

    // An item with that one button set; `method` takes no argument or the
    // sending button.
    template<class T, class Method>
    static std::shared_ptr<ButtonTableItem> itemLeftButtonText(Method method, const std::shared_ptr<T>& target, std::string text)
    {
        auto item = std::make_shared<ButtonTableItem>();
        item->setLeftButtonText(method, target, std::move(text));
        return item;
    }
    template<class T, class Method>
    static std::shared_ptr<ButtonTableItem> itemCenterButtonText(Method method, const std::shared_ptr<T>& target, std::string text)
    {
        auto item = std::make_shared<ButtonTableItem>();
        item->setCenterButtonText(method, target, std::move(text));
        return item;
    }
    template<class T, class Method>
    static std::shared_ptr<ButtonTableItem> itemRightButtonText(Method method, const std::shared_ptr<T>& target, std::string text)
    {
        auto item = std::make_shared<ButtonTableItem>();
        item->setRightButtonText(method, target, std::move(text));
        return item;
    }
    // A caption-only row.
    static std::shared_ptr<ButtonTableItem> itemWithCaption(std::optional<std::string> caption);

    // The same on an existing item, so that a pager row gets its second button.
    template<class T, class Method>
    void setLeftButtonText(Method method, const std::shared_ptr<T>& target, std::string text)
    {
        left_ = bind(method, target, std::move(text));
    }
    template<class T, class Method>
    void setCenterButtonText(Method method, const std::shared_ptr<T>& target, std::string text)
    {
        center_ = bind(method, target, std::move(text));
    }
    template<class T, class Method>
    void setRightButtonText(Method method, const std::shared_ptr<T>& target, std::string text)
    {
        right_ = bind(method, target, std::move(text));
    }
    // With a target of any kind and an action that already knows what to call.
    void setLeftButton(std::string text, std::weak_ptr<const void> target, Action action);
    void setCenterButton(std::string text, std::weak_ptr<const void> target, Action action);
    void setRightButton(std::string text, std::weak_ptr<const void> target, Action action);
    // Changes only the centre title (nothing removes the button).
    void setCButtonText(std::string text);

    const Binding& left() const { return left_; }
    const Binding& center() const { return center_; }
    const Binding& right() const { return right_; }
    const std::optional<std::string>& lButtonText() const { return left_.title; }
    const std::optional<std::string>& cButtonText() const { return center_.title; }
    const std::optional<std::string>& rButtonText() const { return right_.title; }
    bool hasAnyButton() const { return left_.exists() || center_.exists() || right_.exists(); }

    const std::optional<std::string>& caption() const { return caption_; }
    void setCaption(std::optional<std::string> caption) { caption_ = std::move(caption); }
    // A grey row background; on after creation.
    bool gray() const { return gray_; }
    void setGray(bool on) { gray_ = on; }

    std::string displayText() const override;
    std::string typeName() const override { return "ButtonTableItem"; }

private:
    template<class T>
    static Binding bind(void (T::*method)(), const std::shared_ptr<T>& target, std::string text)
    {
        std::weak_ptr<T> weak = target;
        return { std::move(text), std::weak_ptr<const void>(target), [weak, method](kit::Control&) {
                    if (auto t = weak.lock())
                        ((*t).*method)();
                } };
    }
    template<class T>
    static Binding bind(void (T::*method)(kit::Control&), const std::shared_ptr<T>& target, std::string text)
    {
        std::weak_ptr<T> weak = target;
        return { std::move(text), std::weak_ptr<const void>(target), [weak, method](kit::Control& sender) {
                    if (auto t = weak.lock())
                        ((*t).*method)(sender);
                } };
    }

    Binding left_;
    Binding center_;
    Binding right_;
    std::optional<std::string> caption_;
    bool gray_ = true;
};

}
