/*
 * Declares a toolbar view holding an ordered list of bar button items, plus style state: a bar
 * style, an optional tint and a translucency flag. setItems replaces the whole list, records
 * whether the change was animated and requests a redraw; the style setters only store their
 * values.
 */
#pragma once

#include "kit/ui/BarButtonItem.h"
#include "kit/ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace kit {

// A bar of bar button items.
class Toolbar : public View {
public:
    enum class BarStyle { Default, Black, BlackTranslucent };

    explicit Toolbar(Rect frame = { 0, 0, 320, 44 });

    const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false)
    {
        items_ = std::move(items);
        lastAnimated_ = animated;
        setNeedsDisplay();
    }
    bool lastChangeAnimated() const { return lastAnimated_; }
    // The first item whose title (or system kind's name) matches, or null.
    std::shared_ptr<BarButtonItem> itemTitled(const std::string& title) const;

    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle s) { barStyle_ = s; }
    const std::optional<Color>& tintColor() const { return tint_; }
    void setTintColor(std::optional<Color> c) { tint_ = c; }
    // The BlackTranslucent style always reads as translucent, whatever setTranslucent was given.
    bool isTranslucent() const { return translucent_ || barStyle_ == BarStyle::BlackTranslucent; }
    void setTranslucent(bool on) { translucent_ = on; }

    // Keeps the offered width, or its own when that is 0, and is always 44 high.
    Size sizeThatFits(Size limit) const override { return { limit.width > 0 ? limit.width : frame().width, 44 }; }
    std::string typeName() const override { return "Toolbar"; }

protected:
    std::string describeDetails() const override;

private:
    std::vector<std::shared_ptr<BarButtonItem>> items_;
    bool lastAnimated_ = false;
    BarStyle barStyle_ = BarStyle::Default;
    std::optional<Color> tint_;
    bool translucent_ = false;
};

}
