#pragma once

#include "kit/ui/TableTextItem.h"

#include <memory>
#include <string>

namespace cq {

// A row with an icon and a one-line caption: sub-forums, favourite forums,
// users online. A tap opens the item's URL.
class ForumTableItem : public kit::TableTextItem {
public:
    ForumTableItem() = default;

    static std::shared_ptr<ForumTableItem> itemWithCaption(std::string caption, std::string imageURL, std::string URL);

    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption) { caption_ = std::move(caption); }
    // A packaged image ("bundle://...") or a web address; empty for none.
    const std::string& imageURL() const { return imageURL_; }
    void setImageURL(std::string url) { imageURL_ = std::move(url); }
    // A 40-point icon instead of the 24-point one.
    bool largeImage() const { return largeImage_; }
    void setLargeImage(bool on) { largeImage_ = on; }
    // The favourite forum the row stands for (subscriptions list).
    int forumID() const { return forumID_; }
    void setForumID(int id) { forumID_ = id; }

    std::string displayText() const override { return caption_; }
    std::string typeName() const override { return "ForumTableItem"; }

private:
    std::string caption_;
    std::string imageURL_;
    bool largeImage_ = false;
    int forumID_ = 0;
};

}
