#pragma once

#include "kit/base/Value.h"
#include "kit/ui/Color.h"
#include "kit/ui/TableLongTextItem.h"

#include <memory>
#include <string>

namespace cq {

// One option of a poll: its text with the votes and share, whether it is
// ticked, the colour of its slice and the id the vote sends.
class PollOptionItem : public kit::TableLongTextItem {
public:
    using kit::TableLongTextItem::TableLongTextItem;

    static std::shared_ptr<PollOptionItem> itemWithText(std::string text)
    {
        return std::make_shared<PollOptionItem>(std::move(text));
    }

    bool selected() const { return selected_; }
    void setSelected(bool on) { selected_ = on; }
    // Components as computed: the eleventh option's red is 1.1. The cell
    // draws them clamped.
    double red() const { return red_; }
    double green() const { return green_; }
    double blue() const { return blue_; }
    void setColor(double red, double green, double blue)
    {
        red_ = red;
        green_ = green;
        blue_ = blue;
    }
    kit::Color color() const { return kit::Color { red_, green_, blue_, 1 }.clamped(); }
    // The option's "optionid"; absent when the reply had none.
    const kit::Value& optionID() const { return optionID_; }
    void setOptionID(kit::Value id) { optionID_ = std::move(id); }

    std::string typeName() const override { return "PollOptionItem"; }

private:
    bool selected_ = false;
    double red_ = 0;
    double green_ = 0;
    double blue_ = 0;
    kit::Value optionID_;
};

}
