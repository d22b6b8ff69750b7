/*
 * Turns the reply's list of posts into table rows for a thread, a conversation or an article
 * screen. build walks the posts in order. A thread first gets a poll button, a jump-to-forum
 * button and a title row, and a conversation gets a recipients row. Each post then gets a row from
 * postRow, which combines bodyMarkup's text with the picture lists from pictures; ad rows and the
 * pager row are added around the posts. PictureRules::current reads the device and forum settings
 * once, so every post's pictures are worked out under the same rules. highlight marks search
 * matches only in text between tags and never inside an entity.
 */
#include "rows/ThreadTableBuilder.h"

#include "core/ReplyValues.h"
#include "core/CQTableLongTextItem.h"
#include "core/DataManager.h"
#include "core/RouteIDs.h"
#include "core/StringDecode.h"
#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/base/URL.h"
#include "rows/PostTableButton.h"
#include "rows/PostTableItem.h"
#include "rows/PostTableTopicItem.h"
#include "rows/VigiloThreadTitleDiggItem.h"
#include "styledtext/LKStyledText.h"

#include <cmath>

namespace cq {

namespace {

// A reply's text, empty for a missing or null value.
std::string text(const kit::Value& value)
{
    // Both a missing key and a null value give an empty string; anything else goes through
    // stringValue.
    return value.isNil() ? std::string() : value.stringValue();
}

std::optional<std::string> optionalText(const kit::Value& value)
{
    // Unlike text, this keeps a missing value apart from an empty one.
    if (value.isNil()) {
        return std::nullopt;
    }
    return value.stringValue();
}

// Outside text put into post markup.
std::string escapeMarkup(std::string_view raw)
{
    return escapeXMLEntities(raw);
}

char lowerASCII(char c)
{
    // Only ASCII letters are lowered, so any other byte must match exactly.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The length of the entity that starts at `at` ("&amp;", "&#39;"), or 0.
std::size_t entityLength(std::string_view html, std::size_t at)
{
    // The caller must pass `at` inside the text. For example, "&amp;" gives 5. Both "&;" and "& b"
    // give 0, as does an entity that runs past 12 characters after the '&' or reaches the end
    // without a ';'.
    if (html[at] != '&') {
        return 0;
    }
    constexpr std::size_t kLongest = 12;
    for (std::size_t i = at + 1; i < html.size() && i - at <= kLongest; ++i) {
        const char c = html[i];
        if (c == ';') {
            return i > at + 1 ? i - at + 1 : 0;
        }
        const bool part = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#';
        if (!part) {
            return 0;
        }
    }
    return 0;
}

// Whether the text at `at` reads `needle` in any ASCII case.
bool matchesAt(std::string_view text, std::size_t at, std::string_view needle)
{
    // The callers keep `at` within the text, so this subtraction does not wrap around.
    if (text.size() - at < needle.size()) {
        return false;
    }
    for (std::size_t i = 0; i < needle.size(); ++i) {
        if (lowerASCII(text[at + i]) != lowerASCII(needle[i])) {
            return false;
        }
    }
    return true;
}

// The boundaries of a run of text between tags: each character, and each
// entity as one piece, so that a match never starts or ends inside one.
std::vector<std::size_t> pieceStarts(std::string_view run)
{
    std::vector<std::size_t> starts;
    std::size_t i = 0;
    while (i < run.size()) {
        // For "a&amp;b" the starts are 0, 1, 6 and 7; the end offset is added last so that a match
        // may finish at the end of the run.
        starts.push_back(i);
        const std::size_t entity = entityLength(run, i);
        i += entity > 0 ? entity : 1;
    }
    starts.push_back(run.size());
    return starts;
}

void highlightRun(std::string& out, std::string_view run, std::string_view needle, const std::string& span)
{
    const auto starts = pieceStarts(run);
    // The flags cover every offset up to the run's size, so a match ending at the end of the run
    // can be tested.
    std::vector<bool> boundary(run.size() + 1, false);
    for (std::size_t at : starts) {
        boundary[at] = true;
    }
    std::size_t i = 0;
    while (i < run.size()) {
        // matchesAt is checked first and guarantees the match fits, so the end flag it reads is in
        // range. Searching for "amp" inside "&amp;" fails because offset 2 is not a boundary. The
        // span holds the search text, so a match in another case is written in the search's case.
        if (boundary[i] && matchesAt(run, i, needle) && boundary[i + needle.size()]) {
            out += span;
            i += needle.size();
            continue;
        }
        out.push_back(run[i]);
        ++i;
    }
}

std::string decimal(int value)
{
    return std::to_string(value);
}

}

// ---- Rules -------------------------------------------------------------------

ThreadTableBuilder::PictureRules ThreadTableBuilder::PictureRules::current()
{
    auto& hub = DataManager::sharedDataManager();
    PictureRules rules;
    rules.tablet = kit::Device::current().isTablet();
    const auto& version = hub.forumVersion();
    // The newer image mode covers isXEN, isVB from version 1.5.0 and isPHPBB from version 1.1.0,
    // as compared by versionCompare.
    rules.newerImageMode = hub.isXEN() || (hub.isVB() && DataManager::versionCompare(version, std::string("1.5.0")) >= 0)
        || (hub.isPHPBB() && DataManager::versionCompare(version, std::string("1.1.0")) >= 0);
    rules.remoteThumbnailer = hub.pUseRemoteThumbnailer();
    if (auto base = hub.forumRequestURL()) {
        // The proxy's box is 160 on a tablet and 80 on a phone. With no request URL the prefix
        // stays empty, and pictures checks for that before choosing the remote thumbnailer.
        const int box = rules.tablet ? 160 : 80;
        rules.thumbnailProxy = kit::format("%@/colloquo/image.php?w=%d&h=%d&url=", { kit::arg(*base), kit::arg(box), kit::arg(box) });
    }
    return rules;
}

int ThreadTableBuilder::pageCount(int totalPosts, int perPage)
{
    // A count of 0 or less still gives one page, and a per-page value below 1 counts as 1. For
    // example, 45 posts at 20 per page gives ceil(2.25) = 3.
    if (totalPosts <= 0) {
        return 1;
    }
    return std::max(1, static_cast<int>(std::ceil(static_cast<double>(totalPosts) / std::max(1, perPage))));
}

std::string ThreadTableBuilder::pagerCaption(Kind kind, int currentPage, int pages, int totalPosts)
{
    // The singular is used only for exactly one post; zero takes the plural keys.
    const bool one = totalPosts == 1;
    const char* noun = nullptr;
    const char* ending = nullptr;
    switch (kind) {
    case Kind::Article:
        noun = one ? "__CQ_COMMENT" : "__CQ_COMMENTS";
        ending = "for this article.";
        break;
    case Kind::Conversation:
        noun = one ? "__CQ_MESSAGE" : "__CQ_MESSAGES";
        ending = "in this conversation.";
        break;
    case Kind::Thread:
        noun = one ? "__CQ_POST" : "__CQ_POSTS";
        ending = "in this thread.";
        break;
    }
    // The page count is passed as a double so that it matches the %0.0f in the format.
    return kit::format("%@ %d %@ %0.0f.\n%@ %@ %d %@ %@",
        { kit::arg(kit::localized("You are on page")), kit::arg(currentPage), kit::arg(kit::localized("of")),
            kit::arg(static_cast<double>(pages)), kit::arg(kit::localized("There")),
            kit::arg(kit::localized(one ? "__CQ_IS" : "__CQ_ARE")), kit::arg(totalPosts), kit::arg(kit::localized(noun)),
            kit::arg(kit::localized(ending)) });
}

std::optional<std::string> ThreadTableBuilder::webLink(int threadID, bool announcement, std::optional<int> announcementID,
    const std::optional<std::string>& threadLink)
{
    auto& hub = DataManager::sharedDataManager();
    // The base is needed only for forum types whose link is built here; whichVB() == 50 and isXEN
    // use only the thread's own link.
    const auto base = hub.forumRequestURL();
    // The plug-in's own address goes only where a web address is expected.
    const auto own = [&]() -> std::optional<std::string> {
        // A thread link that is not a web address gives no link at all.
        if (threadLink && ReplyValues::isWebAddress(*threadLink)) {
            return threadLink;
        }
        return std::nullopt;
    };
    if (hub.whichVB() == 50 || hub.isXEN()) {
        return own();
    }
    if (!base) {
        return std::nullopt;
    }
    // Each form takes the base first and the number second.
    auto filled = [&](const char* form, int id) { return kit::format(form, { kit::arg(*base), kit::arg(id) }); };
    if (announcement) {
        // An announcement's screen holds the forum's id; only vBulletin's
        // page takes one. The others name the announcement itself.
        if (hub.isVB()) {
            return filled("%@/announcement.php?f=%d", threadID);
        }
        // Without an announcement id, only the thread's own web link can serve.
        if (!announcementID) {
            return own();
        }
        if (hub.isPHPBB()) {
            return filled("%@/viewtopic.php?t=%d", *announcementID);
        }
        if (hub.isMYBB()) {
            return filled("%@/announcements.php?aid=%d", *announcementID);
        }
        return own();
    }
    if (hub.isVB()) {
        return filled("%@/showthread.php?t=%d", threadID);
    }
    if (hub.isPHPBB()) {
        return filled("%@/viewtopic.php?t=%d", threadID);
    }
    if (hub.isMYBB()) {
        return filled("%@/showthread.php?tid=%d", threadID);
    }
    if (hub.isIPB()) {
        return filled("%@/index.php?/topic/%d-/", threadID);
    }
    // A forum of any other type gets no web link.
    return std::nullopt;
}

// ---- Bodies ------------------------------------------------------------------

std::string ThreadTableBuilder::highlight(std::string_view html, std::string_view search)
{
    // An empty search returns the markup unchanged.
    if (search.empty()) {
        return std::string(html);
    }
    // Text in markup is escaped, so the search text is looked for as it is
    // written there.
    const std::string needle = escapeMarkup(search);
    const std::string span = "<span class=\"searched\">" + needle + "</span>";
    std::string out;
    // The reserve allows for at least one inserted span; more matches simply grow the string.
    out.reserve(html.size() + span.size());
    std::size_t at = 0;
    // The loop alternates between a text run, which is searched, and a tag, which is copied as it
    // is. For "<b>cat</b>" with search "cat", the empty run comes first, then "<b>", then "cat" in
    // a span, then "</b>". A '<' with no later '>' copies the rest of the input as tag text.
    while (at < html.size()) {
        const std::size_t tag = html.find('<', at);
        const std::size_t runEnd = tag == std::string_view::npos ? html.size() : tag;
        highlightRun(out, html.substr(at, runEnd - at), needle, span);
        if (tag == std::string_view::npos) {
            break;
        }
        const std::size_t close = html.find('>', tag);
        const std::size_t tagEnd = close == std::string_view::npos ? html.size() : close + 1;
        out.append(html.substr(tag, tagEnd - tag));
        at = tagEnd;
    }
    return out;
}

std::string ThreadTableBuilder::bodyMarkup(const kit::Value& post, std::string_view searchString, bool* deleted)
{
    std::string body;
    // A deleted post shows a localized notice in place of its text, with the deleter's name and
    // the reason escaped; search highlighting does not apply to it.
    const bool isDeleted = post["deleted"].boolValue();
    if (isDeleted) {
        const std::string who = escapeMarkup(text(post["del_username"]));
        if (!post["del_reason"].isNil()) {
            body = kit::format(kit::localized("This message has been deleted by %@.  Reason: %@"),
                { kit::arg(who), kit::arg(escapeMarkup(text(post["del_reason"]))) });
        } else {
            body = kit::format(kit::localized("This message has been deleted by %@."), { kit::arg(who) });
        }
    } else {
        body = text(post["text"]);
        if (!searchString.empty() && !body.empty()) {
            body = highlight(body, searchString);
        }
    }
    // The flag is optional; callers that pass null get only the markup.
    if (deleted) {
        *deleted = isDeleted;
    }
    // Smilies are parsed after highlighting and also apply to the deletion notice, but not to the
    // signature, which is added afterwards as it stands.
    body = DataManager::parseSmilies(body);
    if (const std::string signature = text(post["sig"]); !signature.empty()) {
        body = kit::format("%@\n\n<span class=\"signature\">%@</span>", { kit::arg(body), kit::arg(signature) });
    }
    return body;
}

// ---- Pictures ----------------------------------------------------------------

namespace {

// The picture's address is one value of the proxy's query: escaped whole, its
// own "&", "?" or "#" can neither end it nor add parameters to the proxy.
std::string proxied(const ThreadTableBuilder::PictureRules& rules, std::string_view picture)
{
    return rules.thumbnailProxy + kit::escapeQueryComponent(picture);
}

}

ThreadTableBuilder::Pictures ThreadTableBuilder::pictures(const kit::Value& post, const PictureRules& rules)
{
    Pictures out;
    // Every photo of a post takes the poster's name as its caption.
    const std::string caption = text(post["username"]);
    auto photo = [&](std::string thumbnail, std::string image) {
        kit::Value entry = kit::Value::object();
        entry.set("imageThumbnail", std::move(thumbnail));
        entry.set("image", std::move(image));
        entry.set("caption", caption);
        out.photos.push_back(std::move(entry));
    };
    auto mapEntry = [&](std::string image, std::string thumbnail) {
        kit::Value entry = kit::Value::object();
        entry.set("img", std::move(image));
        entry.set("tmb", std::move(thumbnail));
        out.imageMap.push(std::move(entry));
    };

    const auto& images = post["images"];
    const auto& thumbs = post["image_thumbs"];
    // When the post lists its own pictures, each one with a non-empty address is used. The gallery
    // takes the encoded thumbnail, or the image itself when there is none. The map's thumbnail is
    // the given one, else the proxy when the remote thumbnailer is on and the proxy is known, else
    // the encoded image. The thumbnail list is taken from image_thumbs without the tablet rewrite.
    if (const auto& inPost = post["cq_images"]; inPost.isArray()) {
        for (const auto& element : inPost.items()) {
            const std::string image = text(element["img"]);
            if (image.empty()) {
                continue;
            }
            const auto thumbnail = optionalText(element["tmb"]);
            photo(encodeURL(thumbnail.value_or(image)), escapeURLCharacters(image));
            if (thumbnail) {
                mapEntry(image, *thumbnail);
            } else if (rules.remoteThumbnailer && !rules.thumbnailProxy.empty()) {
                mapEntry(image, proxied(rules, image));
            } else {
                mapEntry(image, encodeURL(image));
            }
        }
        out.thumbnails = PostTableItem::stringList(thumbs);
        return out;
    }

    out.thumbnails = PostTableItem::stringList(thumbs);
    if (rules.tablet) {
        for (auto& url : out.thumbnails) {
            // Every "&w=80&h=80" becomes "&w=160&h=160", and the search resumes at the end of the
            // inserted 12 characters so that it never rescans them.
            for (auto at = url.find("&w=80&h=80"); at != std::string::npos; at = url.find("&w=80&h=80", at + 12)) {
                url.replace(at, 10, "&w=160&h=160");
            }
        }
    }
    const auto imageList = PostTableItem::stringList(images);
    // In the newer mode each image is its own gallery thumbnail and the map goes through the
    // proxy; with an empty proxy, the map's thumbnail is just the escaped address.
    if (rules.newerImageMode) {
        for (const auto& url : imageList) {
            photo(url, url);
            mapEntry(url, proxied(rules, url));
        }
    } else {
        // The older mode pairs images and thumbnails by position and stops at the shorter list, so
        // 3 images with 2 thumbnails give 2 photos.
        for (std::size_t i = 0; i < imageList.size() && i < out.thumbnails.size(); ++i) {
            photo(out.thumbnails[i], imageList[i]);
            mapEntry(imageList[i], out.thumbnails[i]);
        }
    }
    return out;
}

// ---- Rows --------------------------------------------------------------------

std::shared_ptr<kit::Object> ThreadTableBuilder::postRow(const kit::Value& post, const Context& context, Pictures& pictures)
{
    bool deleted = false;
    const std::string markup = bodyMarkup(post, context.searchString, &deleted);
    // The picture map is passed on so that the styled text can show each picture with its
    // thumbnail.
    auto body = LKStyledText::textFromXHTML(markup, true, true, context.seed, pictures.imageMap, context.viglinkSubID,
        context.viglinkAPIKey, context.forumURL);

    const auto& avatar = post["avatarurl"];
    // Anything other than a string that reads as an image address gets the bundled placeholder.
    std::string avatarURL = avatar.isString() && ReplyValues::isImageAddress(avatar.string()) ? avatar.string() : "bundle://noavatar.png";
    // A missing or unreadable id becomes 0, which is also the id used in the selection check
    // below.
    const int postID = decimalIDIn(post["post_id"]).value_or(0);

    auto item = PostTableItem::itemWithText(text(post["title"]), std::move(body), text(post["username"]), post["userid"],
        text(post["post_timestamp"]), post["canedit"], std::move(avatarURL), PostTableItem::stringList(post["images"]),
        pictures.thumbnails, postID);
    item->setCanPost(context.canPost);
    item->setSeed(context.seed);
    item->setPostUserTitle(text(post["usertitle"]));
    item->setPostUserNumPosts(optionalText(post["numposts"]));
    item->setPostUserJoinDate(text(post["joindate"]));
    item->setPostDeleted(deleted);
    item->setArticleVideo(text(post["video"]));
    item->setIsPM(context.kind == Kind::Conversation);
    item->setCanLike(post["canlike"].boolValue());
    item->setLikes(post["likes"].boolValue());
    // Online status is set only when the reply has it, so the item keeps its own default
    // otherwise.
    if (!post["online"].isNil()) {
        item->setUserOnline(post["online"].intValue());
    }
    // Selected ids are kept as decimal text, so the number is turned into text for the check.
    item->setSelected(context.selectedPostIDs.contains(decimal(postID)));
    if (const auto& likes = post["likestext"]; !likes.isNil()) {
        // Likes text is parsed with seed 0, no picture map and no link settings.
        item->setLikesText(LKStyledText::textFromXHTML(likes.stringValue(), true, true, 0, kit::Value(), "", "", ""));
    }
    item->setActionTarget(context.actionTarget);
    return item;
}

ThreadTableBuilder::Table ThreadTableBuilder::build(const kit::Array& posts, const Context& context)
{
    Table table;
    // No posts means an empty table, without header, ad or pager rows.
    if (posts.empty()) {
        return table;
    }
    auto& rows = table.rows;

    if (context.kind == Kind::Thread) {
        if (context.pollID > 0) {
            // The poll link carries the seed and the thread id.
            rows.push_back(PostTableButton::itemWithText(kit::localized("View Poll"),
                kit::format("lk://poll-%u/%d", { kit::arg(context.seed), kit::arg(context.threadID) })));
        }
        const auto& first = posts.front();
        const auto forumID = decimalIDIn(first["forum_id"]);
        const std::string forumTitle = text(first["forum_title"]);
        // A missing showsForum callback counts as the forum not being shown. The jump button also
        // needs a positive id and a non-empty title, and the title is escaped for the query.
        const bool shown = forumID && context.showsForum && context.showsForum(*forumID);
        if (!shown && forumID && *forumID > 0 && !forumTitle.empty()) {
            rows.push_back(PostTableButton::itemWithText(
                kit::format("%@ %@", { kit::arg(kit::localized("Jump to")), kit::arg(forumTitle) }),
                kit::format("lk://forumTableView/%d?title=%@", { kit::arg(*forumID), kit::arg(kit::escapeQueryComponent(forumTitle)) })));
        }
        // The vote title row takes precedence; without it, the plain title row appears only when
        // there is a web link to open.
        if (context.showDiggs) {
            rows.push_back(VigiloThreadTitleDiggItem::make(context.threadTitle, context.diggs, context.threadID, context.hasDigged));
        } else if (context.webLink) {
            rows.push_back(PostTableTopicItem::itemWithText(context.threadTitle, *context.webLink));
        }
    }
    if (context.kind == Kind::Conversation && context.recipients) {
        rows.push_back(CQTableLongTextItem::itemWithCaption(
            kit::format(kit::localized("Conversation with: %@"), { kit::arg(*context.recipients) })));
    }

    for (std::size_t index = 0; index < posts.size(); ++index) {
        const auto& post = posts[index];
        // The table ends up with the forum id of the last post that carries one.
        if (!post["forum_id"].isNil()) {
            table.forumID = decimalIDIn(post["forum_id"]);
        }
        // Each post's photos are added to the table's list in post order, so the gallery runs
        // through the whole page.
        auto pictures = ThreadTableBuilder::pictures(post, context.pictures);
        for (auto& photo : pictures.photos) {
            table.photos.push(std::move(photo));
        }
        // The index is taken before the push, so it counts the header and ad rows. With three
        // header rows, the first post is at 3, an ad at 4 and the second post at 5.
        table.postRows.push_back(rows.size());
        rows.push_back(postRow(post, context, pictures));
        // One ad may follow the first post, and another comes at the end only when there are more
        // than two posts; a null result from the callback adds no row.
        if (index == 0 && context.adRow) {
            if (auto ad = context.adRow(true)) {
                rows.push_back(std::move(ad));
            }
        }
    }
    if (posts.size() > 2 && context.adRow) {
        if (auto ad = context.adRow(false)) {
            rows.push_back(std::move(ad));
        }
    }
    // The pager row always comes last.
    if (context.pagerRow) {
        rows.push_back(context.pagerRow);
    }
    return table;
}

}
