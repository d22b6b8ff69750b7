#include "reading/ForumTableBuilder.h"

#include "core/ButtonTableItem.h"
#include "core/CQTableLongTextItem.h"
#include "core/DataManager.h"
#include "core/ForumTableItem.h"
#include "core/RouteIDs.h"
#include "kit/base/Bundle.h"
#include "kit/base/Localization.h"
#include "kit/base/Text.h"
#include "kit/base/URL.h"
#include "rows/ImageItem.h"
#include "rows/ThreadSummaryTableItem.h"

namespace cq {

namespace {

// A reply's text, or nothing for a missing or null value.
std::optional<std::string> text(const kit::Value& value)
{
    // Null maps to nullopt rather than to whatever stringValue gives for null.
    if (value.isNil()) {
        return std::nullopt;
    }
    return value.stringValue();
}

std::string escaped(const std::optional<std::string>& value)
{
    // A missing value becomes an empty query value, so the route keeps its parameters.
    return kit::escapeQueryComponent(value.value_or(std::string()));
}

// What every thread row shows, whichever list it is in.
void fillCommon(ThreadSummaryTableItem& item, const kit::Value& record)
{
    item.setThreadID(record["thread_id"].intValue());
    item.setHasAttachments(record["attach"].boolValue());
    item.setHasPoll(record["poll"].boolValue());
    // A row whose record has no post count keeps whatever count the item already holds.
    if (!record["total_posts"].isNil()) {
        item.setThreadPosts(DataManager::parsePosts(record["total_posts"].intValue()));
    }
}

std::shared_ptr<ButtonTableItem> captionRow(std::string caption)
{
    return ButtonTableItem::itemWithCaption(std::move(caption));
}

}

bool ForumTableBuilder::isSafeIconName(const std::string& name)
{
    // Refuses names that could leave the icon folder. Example: "a..png" is refused too, since ".."
    // is matched anywhere in the name.
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos && name.find("..") == std::string::npos;
}

std::string ForumTableBuilder::forumIcon(const kit::Value& record, bool isLink)
{
    const std::string own = record["icon"].isNil() ? std::string() : record["icon"].stringValue();
    if (!own.empty() && isSafeIconName(own)) {
        // An icon shipped in the bundle wins over the forum's copy.
        if (kit::Bundle::main().pathForResource(own, "")) {
            return "bundle://" + own;
        }
        // With no forum address, the forum's own icon falls through to the defaults below.
        if (auto base = DataManager::sharedDataManager().forumRequestURL()) {
            return *base + "/colloquo/icons/" + kit::escapeQueryComponent(own);
        }
    }
    if (isLink) {
        return "bundle://link.png";
    }
    const auto& isNew = record["new"];
    // A missing "new" flag counts as new; only an explicit false gives the no-new icon.
    return isNew.isNil() || isNew.boolValue() ? "bundle://forum-icon.png" : "bundle://forum-icon-no.png";
}

std::shared_ptr<kit::Object> ForumTableBuilder::forumRow(const kit::Value& record)
{
    const std::string name = record["name"].stringValue();
    const std::string link = record["link"].isNil() ? std::string() : record["link"].stringValue();
    // A link of only whitespace counts as no link, so the row routes to the forum by its id.
    const bool isLink = !kit::trim(link).empty();
    std::string url;
    if (isLink) {
        url = link;
    } else if (auto id = decimalIDIn(record["id"])) {
        url = kit::format("lk://forumTableView/%d?title=%@", { kit::arg(*id), kit::arg(kit::escapeQueryComponent(name)) });
    }
    auto item = ForumTableItem::itemWithCaption(name, forumIcon(record, isLink), std::move(url));
    if (isLink) {
        // The address is the plug-in's: it opens under the content rules.
        item->setUserInfo(kit::Value::object().set("link", true));
    }
    return item;
}

std::shared_ptr<ThreadSummaryTableItem> ForumTableBuilder::threadRow(const kit::Value& record, const Context& context)
{
    std::optional<std::string> title = text(record["thread_title"]);
    // An empty prefix is ignored. Example: prefix "Sale" and title "Bike" give "Sale: Bike"; a
    // prefix with no title gives "Sale: ".
    if (auto prefix = text(record["prefix"]); prefix && !prefix->empty()) {
        title = kit::format("%@: %@", { kit::arg(*prefix), kit::arg(title.value_or(std::string())) });
    }
    // The key's presence alone marks an announcement, whatever its value.
    const bool announcement = record.has("announcement");
    std::string url;
    if (auto id = decimalIDIn(record["thread_id"])) {
        std::string gotoPost;
        // gotopost is added only when the record asks to jump and carries a decimal post id.
        if (auto post = decimalIDIn(record["post_id"]); record.has("jump_to_post") && post) {
            gotoPost = kit::format("&gotopost=%d", { kit::arg(*post) });
        }
        url = kit::format("lk://threadTableView/%d?title=%@&search=%@&announcement=%d%@",
            { kit::arg(*id), kit::arg(escaped(title)), kit::arg(kit::escapeQueryComponent(context.searchText)),
                kit::arg(announcement ? 1 : 0), kit::arg(gotoPost) });
    }
    auto item = ThreadSummaryTableItem::itemWithText(title, text(record["thread_preview"]), text(record["post_username"]),
        text(record["post_lastposttime"]), record["new_posts"].intValue(), announcement, std::move(url));
    item->setShowPreview(context.searchPosts);
    item->setThreadAvatar(text(record["avatarurl"]));
    fillCommon(*item, record);
    if (record["show_diggs"].boolValue()) {
        item->setDiggs(record["digg_count"].intValue());
    }
    item->setIsWLGuide(record.has("wl_guide_thread"));
    // An offers list replaces the avatar set just above with the bundled offers image.
    if (context.offers) {
        item->setIsWLOffers(true);
        item->setThreadAvatar("bundle://offers.png");
    }
    return item;
}

std::shared_ptr<ThreadSummaryTableItem> ForumTableBuilder::stickyRow(const kit::Value& record, bool announcement)
{
    const auto title = text(record["thread_title"]);
    std::string url;
    if (auto id = decimalIDIn(record["thread_id"])) {
        std::string announcementID;
        // announcementid is added only for announcements whose number is above zero.
        if (const int number = record["announcement_id"].intValue(); announcement && number > 0) {
            announcementID = kit::format("&announcementid=%d", { kit::arg(number) });
        }
        url = kit::format("lk://threadTableView/%d?title=%@&announcement=%d%@",
            { kit::arg(*id), kit::arg(escaped(title)), kit::arg(announcement ? 1 : 0), kit::arg(announcementID) });
    }
    auto item = ThreadSummaryTableItem::itemWithText(title, text(record["thread_preview"]), text(record["post_username"]),
        text(record["post_lastposttime"]), record["new_posts"].intValue(), announcement, std::move(url));
    fillCommon(*item, record);
    return item;
}

std::string ForumTableBuilder::viewingCaption(int count, int total, bool posts)
{
    // A total of 0 or 1 takes the singular key; 2 or more takes the plural. Example: count 20 and
    // total 45 give "Viewing 20 of 45" followed by the plural word.
    const char* word = posts ? (total < 2 ? "__CQ_POST" : "__CQ_POSTS") : (total < 2 ? "__CQ_THREAD" : "__CQ_THREADS");
    return kit::format("%@ %d %@ %d %@.",
        { kit::arg(kit::localized("Viewing")), kit::arg(count), kit::arg(kit::localized("of")), kit::arg(total),
            kit::arg(kit::localized(word)) });
}

std::string ForumTableBuilder::viewingCaption(int count, bool announcements)
{
    const char* word = announcements ? (count < 2 ? "__CQ_ANNOUNCEMENT" : "__CQ_ANNOUNCEMENTS")
                                     : (count < 2 ? "__CQ_STICKY_THREAD" : "__CQ_STICKY_THREADS");
    return kit::format("%@ %d %@.", { kit::arg(kit::localized("Viewing")), kit::arg(count), kit::arg(kit::localized(word)) });
}

ForumTableBuilder::Table ForumTableBuilder::build(const Parts& parts, const Context& context)
{
    Table table;
    auto addSection = [&table](std::string title) {
        table.titles.push_back(std::move(title));
        table.items.emplace_back();
    };

    // The plug-in's error report replaces everything else.
    if (!parts.threads.empty() && parts.threads.front().has("error")) {
        addSection({});
        for (const auto& record : parts.threads) {
            const auto& error = record["error"];
            table.items.back().push_back(CQTableLongTextItem::itemWithCaption(
                error.isNil() ? kit::localized("No results were returned from this search.") : error.stringValue()));
        }
        return table;
    }

    if (!parts.forums.empty()) {
        bool grouped = false;
        for (const auto& record : parts.forums) {
            // One record with a section title is enough to group the whole list; records without
            // one fall under an empty title.
            grouped = grouped || record.has("section_title");
        }
        if (grouped) {
            std::string previous;
            bool first = true;
            for (const auto& record : parts.forums) {
                const std::string title = record["section_title"].isNil() ? std::string() : record["section_title"].stringValue();
                // A new section starts at each change of title. Example: titles A, A, B, A give
                // three sections.
                if (first || title != previous) {
                    addSection(title);
                }
                first = false;
                previous = title;
                table.items.back().push_back(forumRow(record));
            }
        } else {
            const auto& option = DataManager::sharedDataManager().option("CQ_FORUMS_MENU_TITLE");
            addSection(option.isNil() ? kit::localized("Forums") : option.stringValue());
            for (const auto& record : parts.forums) {
                table.items.back().push_back(forumRow(record));
            }
        }
    }

    // The announcement and sticky lists show only their own records. Thread rows, the ad and Load
    // More belong to the thread list alone.
    if (context.list != List::Threads) {
        const bool announcements = context.list == List::Announcements;
        const auto& list = announcements ? parts.announcements : parts.stickies;
        if (!list.empty()) {
            const int count = static_cast<int>(list.size());
            addSection(kit::format(kit::localized(announcements ? "Announcements (%d)" : "Sticky Threads (%d)"), { kit::arg(count) }));
            for (const auto& record : list) {
                table.items.back().push_back(stickyRow(record, announcements));
            }
            // This count row closes the section and never carries a button.
            table.items.back().push_back(captionRow(viewingCaption(count, announcements)));
        }
    } else if (!parts.threads.empty()) {
        const int count = static_cast<int>(parts.threads.size());
        // A forum's own list puts all its threads in one titled section. Example: 20 loaded of 45
        // reads "Threads (20 of 45)". Any other list starts a section at each change of forum
        // title.
        if (context.forumList) {
            addSection(kit::format(kit::localized("Threads (%d of %d)"), { kit::arg(count), kit::arg(parts.totalThreads) }));
        }
        std::string previous;
        bool first = true;
        for (const auto& record : parts.threads) {
            if (!context.forumList) {
                const std::string forum = record["forum_title"].isNil() ? std::string() : record["forum_title"].stringValue();
                if (first || forum != previous) {
                    addSection(forum);
                }
                first = false;
                previous = forum;
            }
            table.items.back().push_back(threadRow(record, context));
        }
        // The ad row, when the callback returns one, sits after the threads and before the count
        // row.
        if (auto ad = context.adRow ? context.adRow() : nullptr) {
            table.items.back().push_back(std::move(ad));
        }
        auto viewing = captionRow(viewingCaption(count, parts.totalThreads, context.searchPosts));
        // Load More appears only while fewer rows are loaded than the total and a callback exists;
        // 45 of 45 shows the caption alone.
        if (count < parts.totalThreads && context.loadMore) {
            viewing->setCenterButton(kit::localized(context.searchPosts ? "Load More Posts" : "Load More Threads"), context.target,
                context.loadMore);
        }
        table.items.back().push_back(std::move(viewing));
    }

    auto& hub = DataManager::sharedDataManager();
    if (hub.hasOption("CQ_APPEND_IMAGE_FORUM") && hub.hasOption("CQ_APPEND_IMAGE_FORUM_LINK_URL")) {
        // With no sections yet, an untitled one is made so the image has a place; otherwise the
        // image joins the last section.
        if (table.items.empty()) {
            table.items.emplace_back();
            table.titles.emplace_back();
        }
        table.items.back().push_back(ImageItem::itemWithImage(hub.option("CQ_APPEND_IMAGE_FORUM").stringValue(),
            hub.option("CQ_APPEND_IMAGE_FORUM_LINK_URL").stringValue()));
    }
    return table;
}

}
