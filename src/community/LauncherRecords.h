#pragma once

#include "kit/base/Value.h"
#include "kit/ui/LauncherItem.h"
#include "kit/ui/LauncherView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cq {

// The home launcher's tiles as the user defaults keep them: an array of
// launcher records under "CQ_FAVORITES", page by page and, within a page,
// by position. A record holds "forumName", "forumURL", "forumID" (0 the
// directory, -1 the settings, 1 the support forum), and optionally
// "forumIcon" (bytes), "iconTitle", "subforumID" (decimal text, "-1" the
// forum itself), "page", "pos" and "favs".
class LauncherRecords {
public:
    static constexpr const char* kDefaultsKey = "CQ_FAVORITES";
    static constexpr int kDirectoryID = 0;
    static constexpr int kSettingsID = -1;
    static constexpr int kSupportID = 1;
    static constexpr const char* kNoIconImage = "bundle://no-icon.png";
    static constexpr const char* kSupportForumName = "Colloquo Support";

    // The records of the first start: the directory, the settings and the
    // support forum at the central service, on page 0.
    static kit::Value firstRunRecords();
    // The packaged icon of the support forum; nothing when it is not packaged.
    static std::optional<kit::Bytes> supportIcon();

    // The record's forum id, when it is a whole number.
    static std::optional<int> forumID(const kit::Value& record);
    // The record's sub-forum as a whole number; -1 (the forum itself) when
    // it has none or its text is no whole number.
    static int subforumID(const kit::Value& record);

    // The tile of a record, carrying the record; null for a record without
    // a whole-number forum id.
    static std::shared_ptr<kit::LauncherItem> tileForRecord(const kit::Value& record);
    // The tiles of the records in their pages, each appended to the page
    // its record names. Pages and positions out of range are brought into
    // range, so a damaged array never makes a million pages.
    static std::vector<kit::LauncherView::Page> pagesForRecords(const kit::Value& records);
    // The records to save: each tile's record with "page", "pos" and "favs"
    // (the forum store's favourites, "-1" when it has none).
    static kit::Value recordsForPages(const std::vector<kit::LauncherView::Page>& pages);
};

}
