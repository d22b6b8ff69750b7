#pragma once

#include "core/CaptionLabelCell.h"
#include "rows/VigiloDiggView.h"

#include <memory>
#include <string>

namespace cq {

// Draws a VigiloThreadTitleDiggItem: the vote badge at the left, the title
// centred beside it, on a pale grey-blue.
class VigiloThreadTitleDiggItemCell : public CaptionLabelCell {
public:
    static constexpr double kRowHeight = 65;

    VigiloThreadTitleDiggItemCell();

    static double rowHeightForObject(const kit::TableView&, const kit::Object&) { return kRowHeight; }

    void setObject(const std::shared_ptr<kit::Object>& object) override;
    void layoutSubviews() override;

    std::shared_ptr<kit::Label> threadTitleLabel() { return captionLabel(); }
    const std::shared_ptr<VigiloDiggView>& diggView() const { return diggView_; }

    std::string typeName() const override { return "VigiloThreadTitleDiggItemCell"; }

private:
    std::shared_ptr<VigiloDiggView> diggView_;
};

}
