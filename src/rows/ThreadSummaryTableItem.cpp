/*
 * Builds thread list rows by passing each argument through its setter, and decides whether a row's
 * summary holds anything worth previewing.
 */
#include "rows/ThreadSummaryTableItem.h"

namespace cq {

std::shared_ptr<ThreadSummaryTableItem> ThreadSummaryTableItem::itemWithText(std::optional<std::string> text,
    std::optional<std::string> summary, std::optional<std::string> poster, std::optional<std::string> date,
    int newPosts, bool announcement, std::string URL)
{
    auto item = std::make_shared<ThreadSummaryTableItem>();
    item->setThreadTitle(std::move(text));
    item->setThreadSummary(std::move(summary));
    item->setThreadPoster(std::move(poster));
    item->setThreadDate(std::move(date));
    item->setThreadNew(newPosts);
    item->setThreadAnnouncement(announcement);
    item->setURL(std::move(URL));
    return item;
}

bool ThreadSummaryTableItem::hasSummaryText() const
{
    // Nothing, an empty string, or only spaces and tabs all give false. For example, " \t " gives
    // false and " a" gives true. Newlines are not skipped, so "\n" counts as text.
    return threadSummary_ && threadSummary_->find_first_not_of(" \t") != std::string::npos;
}

}
