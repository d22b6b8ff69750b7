#pragma once

#include "kit/ui/Button.h"
#include "kit/ui/TableCellClass.h"
#include "kit/ui/TableListDataSource.h"
#include "rows/PostActionTarget.h"
#include "rows/PostTableItem.h"
#include "rows/PostTableItemCell.h"

#include <string>
#include <vector>

namespace cqtest {

// A list whose post items get post cells, as the thread screen's does.
class PostRows : public kit::TableListDataSource {
public:
    using kit::TableListDataSource::TableListDataSource;
    const kit::TableCellClass& cellClassForObject(const kit::TableView& table, const kit::Object& object) const override
    {
        if (dynamic_cast<const cq::PostTableItem*>(&object))
            return kit::TableCellClass::of<cq::PostTableItemCell>();
        return kit::TableListDataSource::cellClassForObject(table, object);
    }
};

// A screen's side of the post rows' button bar that records what reached
// it: "Quote 42" (the button's title and tag), "tick 42 on".
class RecordingPostTarget : public cq::PostActionTarget {
public:
    void replyClicked(kit::Button& sender) override { record("Quote", sender); }
    void editClicked(kit::Button& sender) override { record("Edit", sender); }
    void likeClicked(kit::Button& sender) override { record("Like", sender); }
    void reportClicked(kit::Button& sender) override { record("Report", sender); }
    void shareClicked(kit::Button& sender) override { record("Share", sender); }
    void queueThread(int postID, bool selected) override
    {
        calls.push_back("tick " + std::to_string(postID) + (selected ? " on" : " off"));
    }

    std::vector<std::string> calls;

private:
    void record(const std::string& what, kit::Button& sender) { calls.push_back(what + " " + std::to_string(sender.tag())); }
};

}
