#pragma once

#include "kit/base/Value.h"
#include "kit/ui/Control.h"
#include "kit/ui/TableSectionedDataSource.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cq {

class ThreadSummaryTableItem;

// The rows of a forum screen, built afresh from the parts its replies left:
// an error report, or the sub-forums, then the stickies or announcements
// chosen in the header strip or the threads with their "Viewing" row. Each
// outside value that goes into a route is checked (ids) or escaped (texts).
class ForumTableBuilder {
public:
    // What the replies left.
    struct Parts {
        kit::Array forums;
        kit::Array threads;
        kit::Array stickies;
        kit::Array announcements;
        int totalThreads = 0;
    };

    enum class List { Threads, Stickies, Announcements };

    struct Context {
        // A forum or the index: one "Threads (n of total)" section. Otherwise
        // ("Current", search results) a section per run of "forum_title".
        bool forumList = true;
        // Which list the header strip shows.
        List list = List::Threads;
        // Goes into thread routes, to highlight in the posts.
        std::string searchText;
        // Search results that list posts.
        bool searchPosts = false;
        // A customer forum's offers list.
        bool offers = false;
        // Makes the row that ends the thread rows before the "Viewing" row,
        // when there is one.
        std::function<std::shared_ptr<kit::Object>()> adRow;
        // The "Load More" button's action, run while `target` lives.
        std::weak_ptr<const void> target;
        kit::Control::Action loadMore;
    };

    struct Table {
        std::vector<kit::TableSectionedDataSource::Section> items;
        std::vector<std::string> titles;
    };

    static Table build(const Parts& parts, const Context& context);

    // One sub-forum row.
    static std::shared_ptr<kit::Object> forumRow(const kit::Value& record);
    // The icon of a sub-forum row: a packaged picture, the plug-in's icon,
    // or the default for new and read forums (and for links).
    static std::string forumIcon(const kit::Value& record, bool isLink);
    // One thread row of a thread list.
    static std::shared_ptr<ThreadSummaryTableItem> threadRow(const kit::Value& record, const Context& context);
    // One row of the stickies or announcements.
    static std::shared_ptr<ThreadSummaryTableItem> stickyRow(const kit::Value& record, bool announcement);

    // "Viewing 10 of 57 threads." and its kin.
    static std::string viewingCaption(int count, int total, bool posts);
    static std::string viewingCaption(int count, bool announcements);

    // A plug-in's icon name is used as a file name and a URL path part: one
    // that could leave its folder is no icon at all.
    static bool isSafeIconName(const std::string& name);
};

}
