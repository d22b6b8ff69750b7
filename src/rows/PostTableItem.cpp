/*
 * Builds a PostTableItem from a post record's values and turns a reply's arrays into string lists.
 */
#include "rows/PostTableItem.h"

#include "core/ReplyValues.h"
#include "styledtext/LKStyledText.h"

namespace cq {

std::shared_ptr<PostTableItem> PostTableItem::itemWithText(std::string title, std::shared_ptr<LKStyledText> body,
    std::string poster, const kit::Value& userID, std::string date, const kit::Value& canEdit, std::string avatarURL,
    std::vector<std::string> postImages, std::vector<std::string> postImageThumbnails, int postID)
{
    auto item = std::make_shared<PostTableItem>();
    item->setPostTitle(std::move(title));
    item->setPostBody(std::move(body));
    item->setPostPoster(std::move(poster));
    // The id goes into the profile's route: only a whole number does.
    item->setPostUserID(ReplyValues::integerID(userID));
    item->setPostDate(std::move(date));
    item->setPostAvatarURL(std::move(avatarURL));
    item->setCanEdit(canEdit.boolValue());
    item->setPostImages(std::move(postImages));
    item->setPostImageThumbnails(std::move(postImageThumbnails));
    // This id later becomes the tag of each bar button and the key of a like in flight.
    item->setPostID(postID);
    return item;
}

std::vector<std::string> PostTableItem::stringList(const kit::Value& array)
{
    std::vector<std::string> out;
    // A missing key or an object yields an empty list, which the cell reads as a post without
    // attachments.
    if (!array.isArray())
        return out;
    // Example: ["a", 3, "b"] gives "a", "", "b".
    for (const auto& element : array.items())
        out.push_back(element.isString() ? element.string() : std::string());
    return out;
}

}
