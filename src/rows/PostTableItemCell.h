#pragma once

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/StyledTextLabel.h"
#include "kit/ui/TableTextItemCell.h"
#include "kit/ui/ThumbView.h"
#include "kit/ui/WebView.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kit {
class Button;
class Control;
}

namespace cq {

class LKThumbViewWithDefault;
class PostActionTarget;
class PostTableItem;

// Draws a PostTableItem on the thread and private-message screens: a header
// box with the avatar, the poster's name, the date, the online badge (and on
// the tablet the poster's title, join date and post count), the post title,
// the styled body, the likes text, a grid of attachment thumbnails and a
// news article's video. The menu icon in the header slides in the button
// bar (Quote, Edit, Like, Report, Share and the tick box), whose buttons
// reach the item's action target.
//
// The bar lives in the table view above the rows, where it stays while the
// table scrolls, until the cell closes it or goes. Every row gets a cell of
// its own (cells are not reused), so a cell goes, and takes its bar with it,
// when its row leaves the view or the table is rebuilt.
class PostTableItemCell : public kit::TableTextItemCell {
public:
    static constexpr bool kReusesCells = false;
    // The header box's tag, unticked and ticked, and the body's: the thread
    // screen tells taps on them apart by these.
    static constexpr int kHeaderTag = 6121;
    static constexpr int kSelectedHeaderTag = 6122;
    static constexpr int kBodyTag = 6123;

    // One thumbnail of the grid: the picture's small and full-size address.
    struct Thumbnail {
        std::string thumbnail;
        std::string picture;
    };

    PostTableItemCell();
    ~PostTableItemCell() override;

    // The body's height (laid out in the width the cell draws it in) with
    // the header, the likes text, the thumbnail grid and the video. The
    // body and likes texts keep the font and width set here.
    static double rowHeightForObject(const kit::TableView& table, const kit::Object& object);
    // The thumbnails the grid shows: with the show-attachments preference
    // on, one for each picture that has a thumbnail, where the thumbnail is
    // a web address. The row height counts these.
    static std::vector<Thumbnail> shownThumbnails(const PostTableItem& item);
    // Thumbnails in a row of the grid, by device and orientation.
    static int thumbnailsPerRow();
    // A news article's video markup with its placeholders filled: on the
    // video service Vimeo the quality word, the width as a decimal number
    // and the height as an integer; elsewhere width, height, width, height.
    // Only a placeholder of the kind expected at its place is filled; any
    // other "%" sequence stays as it stands.
    static std::string fillVideoTemplate(std::string_view markup, bool tablet, double contentWidth);
    // The small page the video view shows: the markup on a transparent
    // background, with touch scrolling stopped.
    static std::string videoPage(std::string_view markup);

    void setObject(const std::shared_ptr<kit::Object>& object) override;
    void layoutSubviews() override;

    // Shows the button bar, or closes it.
    void toggleButtonBar();
    bool buttonBarUp() const { return buttonBarUp_; }
    void setButtonBarUp(bool up);
    // The bar while it shows.
    const std::shared_ptr<kit::View>& buttonBar() const { return buttonBar_; }
    // The tick box of the bar: ticks or unticks the post, tells the screen,
    // and closes the bar.
    void checkTapped();
    // A grid thumbnail was tapped: the screen hears
    // "imageThumbnailClicked-<seed>" with the thumbnail as object.
    void imageThumbnailClicked(LKThumbViewWithDefault& thumbnail);

    int postID() const { return postID_; }
    std::shared_ptr<PostTableItem> item() const;
    // "lk://profile/<user id>", or empty when the poster has no id.
    const std::string& profileURL() const { return profileURL_; }
    const std::string& imageThumbnailClickedMessage() const { return imageThumbnailClickedMessage_; }
    const std::vector<std::shared_ptr<LKThumbViewWithDefault>>& thumbnails() const { return thumbnails_; }
    // The poster's title, join date and post count that the tablet shows.
    std::vector<std::shared_ptr<kit::Label>> userDetailLabels() const;
    // The video view of a news article, or null.
    const std::shared_ptr<kit::WebView>& videoView() const { return articleVideoView_; }

    // Made on first use and added to the content view.
    std::shared_ptr<kit::Label> postTitleLabel();
    std::shared_ptr<kit::StyledTextLabel> postBodyLabel();
    std::shared_ptr<kit::StyledTextLabel> likesTextLabel();
    std::shared_ptr<kit::Label> postPosterLabel();
    std::shared_ptr<kit::Label> postDateLabel();
    std::shared_ptr<kit::Label> postPostUserTitle();
    std::shared_ptr<kit::Label> postPostUserJoinDate();
    std::shared_ptr<kit::Label> postPostUserNumPosts();
    std::shared_ptr<kit::ThumbView> postAvatar();
    // The menu icon that opens the bar.
    std::shared_ptr<kit::ThumbView> postReply();
    std::shared_ptr<kit::View> headerBar();
    std::shared_ptr<kit::View> headerBarTwo();
    std::shared_ptr<kit::WebView> articleVideoView();
    std::shared_ptr<kit::ImageView> postUserOnline();

    std::string typeName() const override { return "PostTableItemCell"; }

private:
    std::shared_ptr<PostTableItemCell> self();
    void clearShownPost();
    void placeThumbnails(const PostTableItem& item);
    void showVideo(const PostTableItem& item);
    void removeVideo();
    void paintHeader(bool ticked);
    void openButtonBar();
    void closeButtonBar();
    void addBarButton(const std::string& title, double x, double y, void (PostActionTarget::*action)(kit::Button&));

    int postID_ = 0;
    std::shared_ptr<kit::Label> postTitleLabel_;
    std::shared_ptr<kit::StyledTextLabel> postBodyLabel_;
    std::shared_ptr<kit::StyledTextLabel> likesTextLabel_;
    std::shared_ptr<kit::Label> postPosterLabel_;
    std::shared_ptr<kit::Label> postDateLabel_;
    std::shared_ptr<kit::Label> postPostUserTitle_;
    std::shared_ptr<kit::Label> postPostUserJoinDate_;
    std::shared_ptr<kit::Label> postPostUserNumPosts_;
    std::shared_ptr<kit::ThumbView> postAvatar_;
    std::shared_ptr<kit::ThumbView> postReply_;
    std::string profileURL_;
    std::string imageThumbnailClickedMessage_;
    std::shared_ptr<kit::View> headerBar_;
    std::shared_ptr<kit::View> headerBarTwo_;
    std::shared_ptr<kit::WebView> articleVideoView_;
    std::shared_ptr<kit::ImageView> postUserOnline_;
    std::vector<std::shared_ptr<LKThumbViewWithDefault>> thumbnails_;
    bool buttonBarUp_ = false;
    std::shared_ptr<kit::View> buttonBar_;
    std::shared_ptr<LKThumbViewWithDefault> tickBox_;
};

}
