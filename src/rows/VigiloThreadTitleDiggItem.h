/*
 * A table item holding the thread's title, vote count, thread id and whether the user has voted;
 * its display text is the title. The data source draws it with VigiloThreadTitleDiggItemCell.
 */
#pragma once

#include "kit/ui/TableTextItem.h"

#include <memory>
#include <string>

namespace cq {

// The title row of a customer forum's thread: the title beside the vote badge.
class VigiloThreadTitleDiggItem : public kit::TableTextItem {
public:
    // Fills all four fields: the title is moved in, and the count and id are taken as given,
    // unchecked.
    static std::shared_ptr<VigiloThreadTitleDiggItem> make(std::string threadTitle, int diggs, int threadID, bool hasDigged)
    {
        auto item = std::make_shared<VigiloThreadTitleDiggItem>();
        item->setThreadTitle(std::move(threadTitle));
        item->setDiggs(diggs);
        item->setThreadID(threadID);
        item->setHasDigged(hasDigged);
        return item;
    }

    const std::string& threadTitle() const { return threadTitle_; }
    void setThreadTitle(std::string title) { threadTitle_ = std::move(title); }
    int diggs() const { return diggs_; }
    void setDiggs(int diggs) { diggs_ = diggs; }
    int threadID() const { return threadID_; }
    void setThreadID(int threadID) { threadID_ = threadID; }
    // The user has voted already: the badge takes no tap.
    bool hasDigged() const { return hasDigged_; }
    void setHasDigged(bool on) { hasDigged_ = on; }

    std::string displayText() const override { return threadTitle_; }
    std::string typeName() const override { return "VigiloThreadTitleDiggItem"; }

private:
    std::string threadTitle_;
    int diggs_ = 0;
    int threadID_ = 0;
    bool hasDigged_ = false;
};

}
