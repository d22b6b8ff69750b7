#pragma once

#include "kit/ui/TableTextItem.h"

#include <memory>
#include <optional>
#include <string>

namespace cq {

// One row of a list of threads or messages: the forum's threads, stickies,
// announcements and search results, private messages, conversations and
// subscriptions. The list screens fill it; ThreadSummaryTableItemCell draws it.
class ThreadSummaryTableItem : public kit::TableTextItem {
public:
    ThreadSummaryTableItem() = default;

    // The other fields are set by the builders afterwards.
    static std::shared_ptr<ThreadSummaryTableItem> itemWithText(std::optional<std::string> text,
        std::optional<std::string> summary, std::optional<std::string> poster, std::optional<std::string> date,
        int newPosts, bool announcement, std::string URL);

    // Nothing means a null value from the reply.
    const std::optional<std::string>& threadTitle() const { return threadTitle_; }
    void setThreadTitle(std::optional<std::string> title) { threadTitle_ = std::move(title); }
    const std::optional<std::string>& threadSummary() const { return threadSummary_; }
    void setThreadSummary(std::optional<std::string> summary) { threadSummary_ = std::move(summary); }
    const std::optional<std::string>& threadPoster() const { return threadPoster_; }
    void setThreadPoster(std::optional<std::string> poster) { threadPoster_ = std::move(poster); }
    const std::optional<std::string>& threadDate() const { return threadDate_; }
    void setThreadDate(std::optional<std::string> date) { threadDate_ = std::move(date); }
    // Empty or nothing shows the default avatar.
    const std::optional<std::string>& threadAvatar() const { return threadAvatar_; }
    void setThreadAvatar(std::optional<std::string> url) { threadAvatar_ = std::move(url); }
    // The count badge's text; nothing hides the badge.
    const std::optional<std::string>& threadPosts() const { return threadPosts_; }
    void setThreadPosts(std::optional<std::string> posts) { threadPosts_ = std::move(posts); }
    // A customer forum's vote count; nothing shows no vote badge.
    const std::optional<int>& diggs() const { return diggs_; }
    void setDiggs(std::optional<int> diggs) { diggs_ = diggs; }

    int threadID() const { return threadID_; }
    void setThreadID(int id) { threadID_ = id; }
    // 0 read, 1 new or unread; on private-message rows anything else means
    // replied. The thread screen clears it once the last page was shown.
    int threadNew() const { return threadNew_; }
    void setThreadNew(int value) { threadNew_ = value; }

    bool threadAnnouncement() const { return threadAnnouncement_; }
    void setThreadAnnouncement(bool on) { threadAnnouncement_ = on; }
    // Shows the preview even when the preview preference is off.
    bool showPreview() const { return showPreview_; }
    void setShowPreview(bool on) { showPreview_ = on; }
    bool hasAttachments() const { return hasAttachments_; }
    void setHasAttachments(bool on) { hasAttachments_ = on; }
    bool hasPoll() const { return hasPoll_; }
    void setHasPoll(bool on) { hasPoll_ = on; }
    bool isPM() const { return isPM_; }
    void setIsPM(bool on) { isPM_ = on; }
    bool isWLGuide() const { return isWLGuide_; }
    void setIsWLGuide(bool on) { isWLGuide_ = on; }
    bool isWLOffers() const { return isWLOffers_; }
    void setIsWLOffers(bool on) { isWLOffers_ = on; }

    // A summary that is present and holds more than spaces and tabs.
    bool hasSummaryText() const;

    std::string displayText() const override { return threadTitle_.value_or(std::string()); }
    std::string typeName() const override { return "ThreadSummaryTableItem"; }

private:
    std::optional<std::string> threadTitle_;
    std::optional<std::string> threadSummary_;
    std::optional<std::string> threadPoster_;
    std::optional<std::string> threadDate_;
    std::optional<std::string> threadAvatar_;
    std::optional<std::string> threadPosts_;
    std::optional<int> diggs_;
    int threadID_ = 0;
    int threadNew_ = 0;
    bool threadAnnouncement_ = false;
    bool showPreview_ = false;
    bool hasAttachments_ = false;
    bool hasPoll_ = false;
    bool isPM_ = false;
    bool isWLGuide_ = false;
    bool isWLOffers_ = false;
};

}
