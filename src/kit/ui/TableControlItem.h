#pragma once

#include "kit/ui/TableItem.h"
#include "kit/ui/View.h"

#include <memory>

namespace kit {

// A caption beside a control (a switch, a text field) that the row shows.
// The row owns the control; the screen keeps its own pointer to read it.
class TableControlItem : public TableItem {
public:
    TableControlItem() = default;
    TableControlItem(std::string caption, std::shared_ptr<View> control)
        : caption_(std::move(caption))
        , control_(std::move(control))
    {
    }
    static std::shared_ptr<TableControlItem> make(std::string caption, std::shared_ptr<View> control)
    {
        return std::make_shared<TableControlItem>(std::move(caption), std::move(control));
    }

    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption) { caption_ = std::move(caption); }
    const std::shared_ptr<View>& control() const { return control_; }
    void setControl(std::shared_ptr<View> control) { control_ = std::move(control); }

    std::string displayText() const override { return caption_; }
    std::string typeName() const override { return "TableControlItem"; }

private:
    std::string caption_;
    std::shared_ptr<View> control_;
};

}
