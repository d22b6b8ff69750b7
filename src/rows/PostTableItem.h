#pragma once

#include "kit/base/Value.h"
#include "kit/ui/TableTextItem.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cq {

class LKStyledText;
class PostActionTarget;

// One post as a row: the thread screen makes one for every post of a page,
// the private-message screen one for its message, and PostTableItemCell
// draws it. The item holds what is shown; the screens keep the post records.
//
// A screen builds it from a post record like this (the other fields are set
// afterwards, as the screen knows them):
//
//     auto item = PostTableItem::itemWithText(post["title"].stringValue(), body, post["username"].stringValue(),
//         post["userid"], post["post_timestamp"].stringValue(), post["canedit"], avatarURL,
//         PostTableItem::stringList(post["images"]), thumbnails, postID);
//     item->setSeed(seed());
//     item->setActionTarget(std::static_pointer_cast<PostActionTarget>(shared_from_this()));
class PostTableItem : public kit::TableTextItem {
public:
    PostTableItem() = default;

    // `userID` becomes the user id when it is a whole number (text or
    // number), `canEdit` a truth value (absent or null: no). Neither the
    // row's text nor its URL is set.
    static std::shared_ptr<PostTableItem> itemWithText(std::string title, std::shared_ptr<LKStyledText> body,
        std::string poster, const kit::Value& userID, std::string date, const kit::Value& canEdit,
        std::string avatarURL, std::vector<std::string> postImages, std::vector<std::string> postImageThumbnails,
        int postID);
    // The texts of a reply's array, in order; any other element is an empty
    // text, so that parallel lists keep their positions. Not an array: none.
    static std::vector<std::string> stringList(const kit::Value& array);

    int postID() const { return postID_; }
    void setPostID(int id) { postID_ = id; }
    // Declared for the thread screen; nothing reads it.
    int threadID() const { return threadID_; }
    void setThreadID(int id) { threadID_ = id; }
    // The user may post in the thread: Quote and Edit are offered.
    bool canPost() const { return canPost_; }
    void setCanPost(bool on) { canPost_ = on; }
    // The body is the deletion notice.
    bool postDeleted() const { return postDeleted_; }
    void setPostDeleted(bool on) { postDeleted_ = on; }
    // Empty when the post has none.
    const std::string& postTitle() const { return postTitle_; }
    void setPostTitle(std::string title) { postTitle_ = std::move(title); }
    const std::shared_ptr<LKStyledText>& postBody() const { return postBody_; }
    void setPostBody(std::shared_ptr<LKStyledText> body) { postBody_ = std::move(body); }
    const std::string& postPoster() const { return postPoster_; }
    void setPostPoster(std::string poster) { postPoster_ = std::move(poster); }
    // Nothing when the record has none; the avatar then opens no profile.
    const std::optional<int>& postUserID() const { return postUserID_; }
    void setPostUserID(std::optional<int> id) { postUserID_ = id; }
    bool canEdit() const { return canEdit_; }
    void setCanEdit(bool on) { canEdit_ = on; }
    const std::string& postDate() const { return postDate_; }
    void setPostDate(std::string date) { postDate_ = std::move(date); }
    // A web address, or "bundle://noavatar.png" for a poster without one.
    const std::string& postAvatarURL() const { return postAvatarURL_; }
    void setPostAvatarURL(std::string url) { postAvatarURL_ = std::move(url); }
    // Full-size picture addresses of the attachments, and their thumbnails
    // in the same order.
    const std::vector<std::string>& postImages() const { return postImages_; }
    void setPostImages(std::vector<std::string> urls) { postImages_ = std::move(urls); }
    const std::vector<std::string>& postImageThumbnails() const { return postImageThumbnails_; }
    void setPostImageThumbnails(std::vector<std::string> urls) { postImageThumbnails_ = std::move(urls); }
    const std::string& postUserTitle() const { return postUserTitle_; }
    void setPostUserTitle(std::string title) { postUserTitle_ = std::move(title); }
    const std::string& postUserJoinDate() const { return postUserJoinDate_; }
    void setPostUserJoinDate(std::string date) { postUserJoinDate_ = std::move(date); }
    // Nothing when the record has no post count.
    const std::optional<std::string>& postUserNumPosts() const { return postUserNumPosts_; }
    void setPostUserNumPosts(std::optional<std::string> count) { postUserNumPosts_ = std::move(count); }
    // A news article's video markup, a template the cell fills in.
    const std::string& articleVideo() const { return articleVideo_; }
    void setArticleVideo(std::string markup) { articleVideo_ = std::move(markup); }
    // Who liked the post, shown under the body; may be null.
    const std::shared_ptr<LKStyledText>& likesText() const { return likesText_; }
    void setLikesText(std::shared_ptr<LKStyledText> text) { likesText_ = std::move(text); }
    // The seed of the screen showing the item: its thumbnails post
    // "imageThumbnailClicked-<seed>".
    unsigned seed() const { return seed_; }
    void setSeed(unsigned seed) { seed_ = seed; }
    // Ticked for multi-quote or moderation.
    bool selected() const { return selected_; }
    void setSelected(bool on) { selected_ = on; }
    // A private message or conversation message: no button bar.
    bool isPM() const { return isPM_; }
    void setIsPM(bool on) { isPM_ = on; }
    // A like (or thank) button is offered; `likes`: the user liked the post.
    bool canLike() const { return canLike_; }
    void setCanLike(bool on) { canLike_ = on; }
    bool likes() const { return likes_; }
    void setLikes(bool on) { likes_ = on; }
    // 0 offline, 1 online, 2 online but hidden.
    int userOnline() const { return userOnline_; }
    void setUserOnline(int state) { userOnline_ = state; }

    // Where the button bar's actions go, held weakly.
    std::shared_ptr<PostActionTarget> actionTarget() const { return actionTarget_.lock(); }
    void setActionTarget(std::weak_ptr<PostActionTarget> target) { actionTarget_ = std::move(target); }

    // The poster's name, by which tests and presenters find the row.
    std::string displayText() const override { return postPoster_; }
    std::string typeName() const override { return "PostTableItem"; }

private:
    int postID_ = 0;
    int threadID_ = 0;
    bool canPost_ = false;
    bool postDeleted_ = false;
    std::string postTitle_;
    std::shared_ptr<LKStyledText> postBody_;
    std::string postPoster_;
    std::optional<int> postUserID_;
    bool canEdit_ = false;
    std::string postDate_;
    std::string postAvatarURL_;
    std::vector<std::string> postImages_;
    std::vector<std::string> postImageThumbnails_;
    std::string postUserTitle_;
    std::string postUserJoinDate_;
    std::optional<std::string> postUserNumPosts_;
    std::string articleVideo_;
    std::shared_ptr<LKStyledText> likesText_;
    unsigned seed_ = 0;
    bool selected_ = false;
    bool isPM_ = false;
    bool canLike_ = false;
    bool likes_ = false;
    int userOnline_ = 0;
    std::weak_ptr<PostActionTarget> actionTarget_;
};

}
