#pragma once

#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"

#include <array>
#include <memory>

namespace cq {

// Draws a ButtonTableItem: up to three "dropButton:" buttons on the top line
// and the caption under them (or alone), laid out across the screen's width
// in the current orientation.
//
// The centre button sits at W / 2 minus half its width, that half rounded
// towards zero: for an odd width the button starts on a whole point and its
// extra half point goes to the right of the centre line.
class ButtonTableItemCell : public kit::TableViewCell {
public:
    static constexpr double kButtonTop = 10;
    static constexpr double kSideButtonWidth = 125;
    static constexpr double kSideMargin = 10;
    static constexpr double kRightMargin = 20;
    static constexpr double kCaptionHeight = 40;
    static constexpr double kCaptionTopWithButtons = 50;
    static constexpr double kCaptionTopAlone = 10;
    static constexpr double kHeightWithCaption = 95;
    static constexpr double kHeight = 60;

    ButtonTableItemCell();

    static double rowHeightForObject(const kit::TableView& table, const kit::Object& object);

    void setObject(const std::shared_ptr<kit::Object>& object) override;
    void prepareForReuse() override;

    const std::shared_ptr<kit::Button>& leftButton() const { return buttons_[0]; }
    const std::shared_ptr<kit::Button>& centerButton() const { return buttons_[1]; }
    const std::shared_ptr<kit::Button>& rightButton() const { return buttons_[2]; }
    const std::shared_ptr<kit::Label>& captionLabel() const { return caption_; }

    std::string typeName() const override { return "ButtonTableItemCell"; }

private:
    // Hides every button, drops their targets and clears the grey background.
    void clear();

    std::array<std::shared_ptr<kit::Button>, 3> buttons_;
    std::shared_ptr<kit::Label> caption_;
};

}
