#pragma once

#include "kit/ui/TableFlushViewCell.h"

#include <memory>

namespace cq {

// An ad network's row: its view over the row, on a white strip as wide as
// the screen, so that a banner narrower than the row has a plain background.
// The strip is made once per cell and kept behind everything else.
class AdBackedCell : public kit::TableFlushViewCell {
public:
    // The one of the two heights for this device.
    static double heightOnDevice(double phone, double tablet);

    const std::shared_ptr<kit::View>& backing() const { return backing_; }

    void layoutSubviews() override;

protected:
    AdBackedCell(double phoneHeight, double tabletHeight);

private:
    double phoneHeight_;
    double tabletHeight_;
    std::shared_ptr<kit::View> backing_;
};

}
