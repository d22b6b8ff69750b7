/*
 * Converts between the saved array of launcher records and the launcher's pages of tiles.
 * pagesForRecords sizes the pages from the records' clamped page numbers and builds each tile
 * through tileForRecord. tileForRecord gives built-in tiles for the directory, settings and
 * support ids, and a forum shell tile for any other id above 1 or for the support forum with a
 * sub-forum. recordsForPages walks the tiles back into records in layout order, so saving
 * renumbers page and position. firstRunRecords supplies the three starting tiles.
 */
#include "community/LauncherRecords.h"

#include "community/LauncherIcon.h"
#include "core/BuildSettings.h"
#include "core/DataManager.h"
#include "core/ForumStore.h"
#include "kit/base/Localization.h"
#include "kit/ui/ImageCache.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace cq {

namespace {

kit::Value record(const std::string& name, const std::string& url, int forumID, int pos)
{
    kit::Value r = kit::Value::object();
    r.set("forumName", name);
    r.set("forumURL", url);
    r.set("forumID", forumID);
    r.set("page", 0);
    r.set("pos", pos);
    return r;
}

// A record's page or position: a whole number from 0 to `max`.
std::size_t clamped(const kit::Value& value, std::size_t max)
{
    const auto n = value.int64Value();
    // For example, a page of 7 with a cap of 2 gives 2, and -3 gives 0.
    return n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), max);
}

}

kit::Value LauncherRecords::firstRunRecords()
{
    kit::Value records = kit::Value::array();
    records.push(record(kit::localized("Forum Browser"), "", kDirectoryID, 0));
    records.push(record(kit::localized("Settings"), "", kSettingsID, 1));
    // Only the support tile gets an address, the central service's forum page, and its packaged
    // icon when one is found.
    kit::Value support = record(kit::localized(kSupportForumName), BuildSettings::current().centralURL + "/forum", kSupportID, 2);
    if (auto icon = supportIcon())
        support.set("forumIcon", std::move(*icon));
    records.push(std::move(support));
    return records;
}

std::optional<kit::Bytes> LauncherRecords::supportIcon()
{
    auto path = kit::ImageCache::bundlePath("bundle://support.png");
    if (!path)
        return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // The whole file is read as bytes; an empty file counts as no icon.
    kit::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return std::nullopt;
    return bytes;
}

std::optional<int> LauncherRecords::forumID(const kit::Value& record)
{
    return ForumStore::forumIDFromValue(record["forumID"]);
}

int LauncherRecords::subforumID(const kit::Value& record)
{
    const auto& sub = record["subforumID"];
    // Only a string or number is converted; any other kind, or text that is no whole number, gives
    // -1.
    auto id = sub.isString() || sub.isNumber() ? ForumStore::forumIDFromValue(sub) : std::nullopt;
    return id.value_or(-1);
}

std::shared_ptr<kit::LauncherItem> LauncherRecords::tileForRecord(const kit::Value& record)
{
    auto id = forumID(record);
    if (!id)
        return nullptr;
    std::shared_ptr<kit::LauncherItem> tile;
    const bool hasSubforum = record.has("subforumID");
    if (*id == kDirectoryID) {
        tile = kit::LauncherItem::make(kit::localized("Forum Browser"), "bundle://cabinet.png", "lk://categoryBrowser", false);
    } else if (*id == kSettingsID) {
        tile = kit::LauncherItem::make(kit::localized("Settings"), "bundle://settings.png", "lk://settings", false);
    } else if (*id == kSupportID && !hasSubforum) {
        tile = kit::LauncherItem::make(kit::localized("Support"), "bundle://support.png", "lk://forumTabBar/1", true);
    } else if (*id < kDirectoryID) {
        // No built-in tile has another id below 1.
        return nullptr;
    } else {
        std::string url = hasSubforum
            ? kit::format("lk://forumTabBar/%d-%d", { kit::arg(*id), kit::arg(subforumID(record)) })
            : kit::format("lk://forumTabBar/%d", { kit::arg(*id) });
        const auto& iconTitle = record["iconTitle"];
        // A non-empty iconTitle names the tile; otherwise the forum name does.
        std::string title = iconTitle.isString() && !iconTitle.string().empty() ? iconTitle.string()
                                                                                 : record["forumName"].stringValue();
        tile = kit::LauncherItem::make(std::move(title), "", std::move(url), true);
        if (record["forumIcon"].isData())
            tile->setRawImage(LauncherIcon::fromBytes(record["forumIcon"].data()));
        // Bytes that are absent and bytes that fail to decode both fall back to the no-icon
        // picture.
        if (!tile->rawImage())
            tile->setImage(kNoIconImage);
    }
    // Each tile carries its record, which recordsForPages reads back when saving.
    tile->setRawData(record);
    return tile;
}

std::vector<kit::LauncherView::Page> LauncherRecords::pagesForRecords(const kit::Value& records)
{
    // No more pages than records: each record could at most start one.
    const std::size_t lastPage = records.size() > 0 ? records.size() - 1 : 0;
    std::size_t pageCount = 1;
    // The page count is one past the highest clamped page: 4 records naming pages 0 and 9 give
    // lastPage 3, so 4 pages, the middle ones possibly empty.
    for (const auto& r : records.items())
        pageCount = std::max(pageCount, clamped(r["page"], lastPage) + 1);
    std::vector<kit::LauncherView::Page> pages(pageCount);
    for (const auto& r : records.items()) {
        auto tile = tileForRecord(r);
        if (!tile)
            continue;
        auto& page = pages[clamped(r["page"], lastPage)];
        // Tiles go in record order at their position clamped to the page's size so far: records A,
        // B, C on one page with pos 2, 0, 1 end as B, C, A.
        page.insert(page.begin() + static_cast<std::ptrdiff_t>(clamped(r["pos"], page.size())), tile);
    }
    return pages;
}

kit::Value LauncherRecords::recordsForPages(const std::vector<kit::LauncherView::Page>& pages)
{
    auto& hub = DataManager::sharedDataManager();
    kit::Value records = kit::Value::array();
    for (std::size_t p = 0; p < pages.size(); ++p) {
        for (std::size_t i = 0; i < pages[p].size(); ++i) {
            kit::Value r = pages[p][i]->rawData();
            // Tiles whose data is not a record object are left out of the saved array.
            if (!r.isObject())
                continue;
            const kit::Value stored = hub.getForumInfoForForumID(r["forumID"]);
            // The favourites come from the forum store's current entry for that forum, not from
            // the tile's record.
            r.set("favs", stored["favs"].isString() ? stored["favs"].string() : std::string("-1"));
            // Page and position are rewritten from where the tile now sits, so rearranged tiles
            // are saved in their new places.
            r.set("page", static_cast<long long>(p));
            r.set("pos", static_cast<long long>(i));
            records.push(std::move(r));
        }
    }
    return records;
}

}
