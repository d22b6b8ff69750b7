#pragma once

#include "core/ReplyHandler.h"
#include "kit/base/Device.h"
#include "kit/base/Value.h"
#include "kit/ui/Label.h"
#include "kit/ui/ThumbView.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/WebView.h"
#include "composer/CQMessageControllerDelegate.h"
#include "composer/ComposerHandOver.h"

#include <memory>
#include <optional>
#include <string>

namespace cq {

class CQMessageController;

// One post by itself: a header with the poster's avatar, name and details
// above the post's HTML as the plug-in delivers it, resolved against the
// forum. The post can be quoted in a reply; links tapped in it open through
// the navigator's content rules, leaving ones by the affiliate service's
// click address when the check-in set it up.
class PostViewController : public kit::ViewController, public kit::WebViewDelegate, public CQMessageControllerDelegate {
public:
    // Request tags.
    static constexpr int kPostMode = 1;
    static constexpr int kReplyMode = 2;

    // The frames of the screen's parts, by device and orientation, for an
    // application frame of W x H; strip and tablet labels are empty on the phone.
    struct Layout {
        kit::Rect strip;
        kit::Rect header;
        kit::Rect avatar;
        kit::Rect poster;
        kit::Rect date;
        kit::Rect userTitle;
        kit::Rect joinDate;
        kit::Rect postCount;
        kit::Rect webView;
    };
    static Layout layoutFor(kit::Idiom idiom, kit::Orientation orientation, double width, double height);

    // The post of the route; an id that is not a whole number opens nothing.
    static std::shared_ptr<PostViewController> initWithPostID(const std::string& postID, const kit::Value& query);

    PostViewController(std::string postID, const kit::Value& query);
    ~PostViewController() override;

    const std::string& postID() const { return postID_; }
    const kit::Value& forumID() const { return forumID_; }
    const kit::Value& threadID() const { return threadID_; }
    const std::string& postHTML() const { return postHTML_; }
    const std::string& postUserName() const { return postUserName_; }
    const std::string& postQuotable() const { return postQuotable_; }
    bool canPost() const { return canPost_; }
    bool canAttach() const { return canAttach_; }
    bool reloadOnAppear() const { return reloadOnAppear_; }
    const std::string& profileURL() const { return profileURL_; }
    std::shared_ptr<kit::MessageController> mc() const { return handOver_.composer(); }

    const std::shared_ptr<kit::WebView>& webView() const { return webView_; }
    const std::shared_ptr<kit::View>& headerView() const { return headerView_; }
    const std::shared_ptr<kit::View>& headerViewTwo() const { return headerViewTwo_; }
    const std::shared_ptr<kit::ThumbView>& postAvatar() const { return postAvatar_; }
    const std::shared_ptr<kit::Label>& postPosterLabel() const { return postPosterLabel_; }
    const std::shared_ptr<kit::Label>& postDateLabel() const { return postDateLabel_; }
    const std::shared_ptr<kit::Label>& postUserTitleLabel() const { return postPostUserTitle_; }
    const std::shared_ptr<kit::Label>& postUserJoinDateLabel() const { return postPostUserJoinDate_; }
    const std::shared_ptr<kit::Label>& postUserNumPostsLabel() const { return postPostUserNumPosts_; }

    // The forum's base URL that the post's HTML resolves against, ending in "/".
    static std::string baseURLForHTML(const std::string& forumURL);
    // Where a tapped link goes: its absolute address, wrapped in the
    // affiliate service's click address when that applies.
    std::string linkTarget(const std::string& url) const;

    void initialLoad();
    void reloadPressed();
    void buildScreen(bool first);
    void replyPressed();
    void showMessageController(const std::string& body, int messageType);
    void avatarPressed();

    void composeController(kit::MessageController& composer, const std::vector<std::shared_ptr<kit::MessageField>>& fields) override;
    bool webViewShouldStartLoad(kit::WebView& web, const std::string& url, NavigationType type) override;

    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;
    void didRotateFromInterfaceOrientation(kit::Orientation from) override;
    std::string typeName() const override { return "PostViewController"; }

private:
    // The load failed: the bar's right button asks for the post again.
    void loadFailed(CQFormDataRequest& request);
    std::shared_ptr<PostViewController> self();
    ReplyHandler::Handling handling();
    void postReceived(const kit::Value& data);
    void removeViews();

    bool reloadOnAppear_ = false;
    std::string postID_;
    kit::Value forumID_;
    kit::Value threadID_;
    std::string postHTML_;
    std::string postAvatarURL_;
    kit::Value postUserID_;
    std::string postUserName_;
    std::string postDate_;
    std::string postQuotable_;
    std::optional<std::string> postUserTitle_;
    std::optional<std::string> postUserJoinDate_;
    kit::Value postUserNumPosts_;
    bool canPost_ = false;
    bool canAttach_ = false;
    std::shared_ptr<kit::WebView> webView_;
    std::shared_ptr<kit::View> headerView_;
    std::shared_ptr<kit::View> headerViewTwo_;
    std::shared_ptr<kit::Label> postPosterLabel_;
    std::shared_ptr<kit::Label> postDateLabel_;
    std::shared_ptr<kit::Label> postPostUserTitle_;
    std::shared_ptr<kit::Label> postPostUserJoinDate_;
    std::shared_ptr<kit::Label> postPostUserNumPosts_;
    std::shared_ptr<kit::ThumbView> postAvatar_;
    std::string profileURL_;
    ComposerHandOver handOver_;
    ReplyHandler replies_;
};

}
