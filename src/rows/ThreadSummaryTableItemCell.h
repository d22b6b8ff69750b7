#pragma once

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "core/CaptionLabelCell.h"
#include "rows/VigiloDiggView.h"

#include <memory>
#include <vector>

namespace cq {

class ThreadSummaryTableItem;

// Draws a ThreadSummaryTableItem: avatar and poster on the top line, the date
// under the name at the right, the count badge in the top right corner, then
// the title and, when previews show, the preview.
class ThreadSummaryTableItemCell : public CaptionLabelCell {
public:
    ThreadSummaryTableItemCell();

    static constexpr double kRowHeight = 65;
    static constexpr double kPreviewRowHeight = 105;
    static constexpr double kTabletExtraHeight = 10;
    static constexpr double kStatusIconSize = 12;
    static constexpr double kPostsCornerRadius = 5;

    static double rowHeightForObject(const kit::TableView& table, const kit::Object& object);
    // By the preview preference or the item's own flag, and only with text.
    static bool showsPreview(const ThreadSummaryTableItem& item);

    void setObject(const std::shared_ptr<kit::Object>& object) override;
    void layoutSubviews() override;

    // The title is the caption, so it lights up with the row. The other
    // views are made on first use.
    std::shared_ptr<kit::Label> threadTitleLabel() { return captionLabel(); }
    std::shared_ptr<kit::Label> threadSummaryLabel();
    std::shared_ptr<kit::Label> threadPosterLabel();
    std::shared_ptr<kit::Label> threadDateLabel();
    std::shared_ptr<kit::ImageView> threadAvatar();
    std::shared_ptr<kit::Label> threadPosts();
    // The marks of the row now shown (unread, replied, announcement,
    // attachments, poll), in the order they were placed.
    const std::vector<std::shared_ptr<kit::ImageView>>& statusIcons() const { return statusIcons_; }
    // Room kept at the left of title and preview for the vote badge.
    bool hasDiggView() const { return hasDiggView_; }
    // The small vote badge of a customer forum's thread, or null.
    const std::shared_ptr<VigiloDiggView>& diggView() const { return diggView_; }

    std::string typeName() const override { return "ThreadSummaryTableItemCell"; }

private:
    void placeStatusIcons(const ThreadSummaryTableItem& item);
    void addStatusIcon(const char* url, double x);

    std::shared_ptr<kit::Label> summaryLabel_;
    std::shared_ptr<kit::Label> posterLabel_;
    std::shared_ptr<kit::Label> dateLabel_;
    std::shared_ptr<kit::ImageView> avatar_;
    std::shared_ptr<kit::Label> posts_;
    std::vector<std::shared_ptr<kit::ImageView>> statusIcons_;
    bool hasDiggView_ = false;
    std::shared_ptr<VigiloDiggView> diggView_;
};

}
