#pragma once

#include "core/ReplyHandler.h"
#include "kit/ui/ActivityLabel.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

#include <memory>
#include <string>

namespace cq {

// A customer forum's vote badge: the vote count over "Votes" on the badge
// picture. In its normal form a tap casts a vote on the thread
// ("digg_topic"); the small form in the thread lists only shows the count.
//
// The tap is a release inside the badge (a touch that slides off casts
// nothing), and a vote in flight takes no other. The running vote goes with
// the badge: a badge that is replaced cancels it.
class VigiloDiggView : public kit::View {
public:
    static constexpr int kVoteMode = 0;

    // Made with its count and form, taps off.
    static std::shared_ptr<VigiloDiggView> initWithDiggCount(int count, bool small);

    VigiloDiggView(int count, bool small);
    ~VigiloDiggView() override;

    int diggCount() const { return diggCount_; }
    void setDiggCount(int count) { diggCount_ = count; }
    bool allowTap() const { return allowTap_; }
    void setAllowTap(bool on);
    int threadID() const { return threadID_; }
    void setThreadID(int threadID) { threadID_ = threadID; }
    bool isSmall() const { return small_; }
    bool isVoting() const { return replies_.isRunning(kVoteMode); }

    // Shows diggCount.
    void updateVotesLabel();
    // The tap: sends the vote unless taps are off or one is in flight.
    void vote();

    const std::shared_ptr<kit::ImageView>& diggImageView() const { return diggImageView_; }
    const std::shared_ptr<kit::Label>& diggCountView() const { return diggCountView_; }
    const std::shared_ptr<kit::Label>& votesLabel() const { return votesLabel_; }
    const std::shared_ptr<kit::ActivityLabel>& diggActivityView() const { return diggActivityView_; }
    // Takes the touch over the badge while taps are on.
    const std::shared_ptr<kit::Button>& tapArea() const { return tapArea_; }

    std::string typeName() const override { return "VigiloDiggView"; }

private:
    ReplyHandler::Handling handling();
    void styleLabel(kit::Label& label) const;
    void showBusy(bool busy);

    bool allowTap_ = false;
    int diggCount_ = 0;
    int threadID_ = 0;
    bool small_ = false;
    std::shared_ptr<kit::ImageView> diggImageView_;
    std::shared_ptr<kit::Label> diggCountView_;
    std::shared_ptr<kit::Label> votesLabel_;
    std::shared_ptr<kit::ActivityLabel> diggActivityView_;
    std::shared_ptr<kit::Button> tapArea_;
    ReplyHandler replies_;
};

}
