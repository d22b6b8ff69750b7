/*
 * Builds the vote badge from an image view that holds the count and "Votes" labels, a hidden
 * spinner and a hidden tap button over it all. A tap calls vote, which sends "digg_topic" through
 * the reply handler. The handler's hideLoading undoes showBusy, and its success updates the count
 * from the reply.
 */
#include "rows/VigiloDiggView.h"

#include "core/DataManager.h"
#include "kit/base/Localization.h"

namespace cq {

namespace {

constexpr const char* kBadgePicture = "bundle://digg.png";

}

std::shared_ptr<VigiloDiggView> VigiloDiggView::initWithDiggCount(int count, bool small)
{
    auto view = std::make_shared<VigiloDiggView>(count, small);
    // Wired here, not in the constructor, because the target is the view's shared pointer, which
    // exists only once make_shared returns.
    view->tapArea_->addTarget(view, &VigiloDiggView::vote);
    return view;
}

VigiloDiggView::VigiloDiggView(int count, bool small)
    : diggCount_(count)
    , small_(small)
    , replies_(handling())
{
    const double side = small_ ? 35 : 52;
    const double lineHeight = small_ ? 15 : 20;
    setFrame({ 0, 0, side, side });

    diggImageView_ = std::make_shared<kit::ImageView>(kit::Rect { 0, 0, side, side });
    diggImageView_->setContentMode(kit::ContentMode::AspectFit);
    diggImageView_->setURLPath(kBadgePicture);
    addSubview(diggImageView_);

    // Called before votesLabel_ exists, so it makes the count label lazily. Small form: count at y
    // 5 and "Votes" at y 15, 15 high each. Normal form: y 8 and y 28, 20 high.
    updateVotesLabel();
    votesLabel_ = std::make_shared<kit::Label>(kit::Rect { 0, small_ ? 15.0 : 28.0, side, lineHeight });
    styleLabel(*votesLabel_);
    votesLabel_->setText(kit::localized("Votes"));
    diggImageView_->addSubview(votesLabel_);

    diggActivityView_ = std::make_shared<kit::ActivityLabel>(kit::ActivityLabel::Style::Gray, std::string());
    diggActivityView_->setFrame({ 0, 0, side, side });
    diggActivityView_->setHidden(true);
    addSubview(diggActivityView_);

    tapArea_ = std::make_shared<kit::Button>(kit::Rect { 0, 0, side, side });
    tapArea_->setTitle(kit::localized("Vote"));
    tapArea_->setHidden(true);
    addSubview(tapArea_);
}

// The reply handler cancels a vote still in flight.
VigiloDiggView::~VigiloDiggView() = default;

ReplyHandler::Handling VigiloDiggView::handling()
{
    ReplyHandler::Handling h;
    h.success = [this](CQFormDataRequest&, const kit::Value& reply) {
        // A reply without data.diggs keeps the old count. With {"data":{"diggs":12}} the label
        // shows "12".
        const kit::Value& diggs = reply["data"]["diggs"];
        if (diggs.isNil())
            return;
        diggCount_ = diggs.intValue();
        updateVotesLabel();
    };
    h.hideLoading = [this] { showBusy(false); };
    return h;
}

void VigiloDiggView::styleLabel(kit::Label& label) const
{
    label.setFont(kit::Font::named("ArialMT", small_ ? 10 : 14));
    label.setTextColor(kit::Color::rgb(149, 91, 9));
    label.setTextAlignment(kit::TextAlignment::Center);
    label.setBackgroundColor(kit::Color::clear());
}

void VigiloDiggView::updateVotesLabel()
{
    if (!diggCountView_) {
        const double side = small_ ? 35 : 52;
        diggCountView_ = std::make_shared<kit::Label>(kit::Rect { 0, small_ ? 5.0 : 8.0, side, small_ ? 15.0 : 20.0 });
        diggImageView_->addSubview(diggCountView_);
    }
    styleLabel(*diggCountView_);
    diggCountView_->setText(std::to_string(diggCount_));
}

void VigiloDiggView::setAllowTap(bool on)
{
    allowTap_ = on;
    tapArea_->setHidden(!on);
}

void VigiloDiggView::showBusy(bool busy)
{
    // Hiding the picture also hides both labels, since they are its subviews.
    diggImageView_->setHidden(busy);
    diggActivityView_->setHidden(!busy);
    diggActivityView_->setAnimating(busy);
    // Disabling the button keeps a second tap from reaching vote while the first is in flight.
    tapArea_->setEnabled(!busy);
}

void VigiloDiggView::vote()
{
    if (!allowTap_)
        return;
    // Without a forum address the request refuses to go and fails like any
    // other. One vote for the thread at a time, from any of its badges.
    const auto base = DataManager::sharedDataManager().forumRequestURL();
    // The spinner shows only if sendCommand agreed to send, so a refused command leaves the badge
    // as it was.
    if (replies_.sendCommand({ "digg_topic", std::to_string(threadID_) }, base ? *base + "/colloquo/request.php" : std::string(),
            kVoteMode, { { "cmd", "digg_topic" }, { "threadid", threadID_ } }))
        showBusy(true);
}

}
