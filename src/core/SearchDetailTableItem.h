/*
 * A text item that also carries a selected flag. The picker's delegate flips the flag on taps, the
 * cell reads it to draw the checkmark, and the controller reads it when the picker closes to find
 * the choice.
 */
#pragma once

#include "kit/ui/TableTextItem.h"

#include <memory>
#include <string>

namespace cq {

// One choice of the option picker; `selected` carries its checkmark.
class SearchDetailTableItem : public kit::TableTextItem {
public:
    explicit SearchDetailTableItem(std::string text = {}, bool selected = false)
        : kit::TableTextItem(std::move(text))
        , selected_(selected)
    {
    }

    bool selected() const { return selected_; }
    void setSelected(bool on) { selected_ = on; }

    std::string typeName() const override { return "SearchDetailTableItem"; }

private:
    bool selected_ = false;
};

}
