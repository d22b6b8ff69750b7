#pragma once

#include "composer/CQMessageAdvancedController.h"
#include "composer/CQMessageControllerDelegate.h"
#include "composer/CQPrefixPickerController.h"

#include "kit/base/Device.h"
#include "kit/base/Value.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/MessageController.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/Popover.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {
class BarButtonItem;
class Toolbar;
}

namespace cq {

// The post composer: a new thread, a reply, a quote, an edit of an own post,
// a report of a post or a reply in a conversation. It sends nothing itself:
// Send hands the texts to the opener (composeController with the fields),
// which sends the command and reads the facts kept here (post type, start
// stamp, chosen prefix, attachment ids). "Advanced" (or "+") opens the
// advanced screen for pictures, links, the user's location and deleting the
// post being edited.
//
// Openers: make it with initWithForumID, set its fields, body and flags, and
// present it with ComposerHandOver, which also keeps the hand-over rule.
class CQMessageController : public kit::MessageController,
                            public CQMessageAdvancedControllerDelegate,
                            public CQPrefixPickerDelegate,
                            public kit::PickerViewDataSource,
                            public kit::PickerViewDelegate,
                            public kit::ActionSheetDelegate,
                            public kit::PopoverDelegate {
public:
    // Post types; any other value keeps the title as it was.
    static constexpr int kReply = 0;
    static constexpr int kEdit = 1;
    static constexpr int kReport = 2;
    static constexpr int kConversationReply = 3;

    // The entry of an optional prefix choice that stands for none.
    static constexpr const char* kNoPrefixID = "__NOPREFIX__";

    // A composer for the forum and the thread or conversation replied to
    // (none for a new thread), stamped with the wall clock's whole seconds.
    static std::shared_ptr<CQMessageController> initWithForumID(std::optional<std::int64_t> forumID,
        std::optional<std::int64_t> threadID);

    CQMessageController(std::optional<std::int64_t> forumID, std::optional<std::int64_t> threadID);
    ~CQMessageController() override;

    std::optional<std::int64_t> forumID() const { return forumID_; }
    std::optional<std::int64_t> threadID() const { return threadID_; }
    // Fixed at creation: the post and every picture uploaded for it carry it.
    std::int64_t postStartTime() const { return postStartTime_; }

    int postType() const { return postType_; }
    // Also titles the composer: "New Reply", "Edit Post" or "Report Post".
    void setPostType(int type);

    // The thread screen's delegate; it is also made the composer's delegate.
    std::weak_ptr<CQMessageControllerDelegate> CQdelegate() const { return CQdelegate_; }
    void setCQdelegate(std::weak_ptr<CQMessageControllerDelegate> delegate);

    // Thread prefixes for a new thread: {"prefixid", "prefixcaption"} each.
    const kit::Value& prefixes() const { return prefixes_; }
    void setPrefixes(kit::Value prefixes) { prefixes_ = std::move(prefixes); }
    // A prefix must be chosen: the choosers show no Cancel.
    bool prefixRequired() const { return prefixRequired_; }
    void setPrefixRequired(bool on) { prefixRequired_ = on; }
    // The row of the chosen prefix, or none.
    std::optional<int> selectedPrefix() const { return selectedPrefix_; }
    void setSelectedPrefix(std::optional<int> row) { selectedPrefix_ = row; }

    // The advanced screen offers picture attachments (never for a report).
    bool canAttach() const { return canAttach_; }
    void setCanAttach(bool on) { canAttach_ = on; }
    // The advanced screen offers "Delete Post".
    bool canDelete() const { return canDelete_; }
    void setCanDelete(bool on) { canDelete_ = on; }

    // The advanced screen: none until "Advanced" is first used, then kept
    // for the composer's life, attachments and all.
    const std::shared_ptr<CQMessageAdvancedController>& ac() const { return ac_; }
    int savedSelectionLocation() const { return savedSelectionLocation_; }
    int savedSelectionLength() const { return savedSelectionLength_; }

    // What the senders read. The uploaded pictures' ids in the order they
    // were added (none without the advanced screen), and joined with ";".
    std::vector<std::string> attachmentIDs() const;
    std::string joinedAttachmentIDs() const;
    // The "prefixid" to send: none when no prefix is chosen, or when the
    // choice is optional and its "No Prefix" entry is chosen.
    std::optional<std::string> prefixIDToSend() const;

    // The toolbar in the right bar button and its two items.
    const std::shared_ptr<kit::Toolbar>& toolbar() const { return toolbar_; }
    const std::shared_ptr<kit::BarButtonItem>& advancedItem() const { return advancedItem_; }
    const std::shared_ptr<kit::BarButtonItem>& sendItem() const { return sendItem_; }
    // The toolbar's size on a device held this way.
    static kit::Size toolbarSize(kit::Idiom idiom, kit::Orientation orientation);

    // The prefix choosers: the phone's sheet and the tablet's pop-over.
    bool asShown() const { return asShown_; }
    const std::shared_ptr<kit::ActionSheet>& actionSheet() const { return as_; }
    const std::shared_ptr<kit::PickerView>& prefixWheel() const { return wheel_; }
    const std::shared_ptr<CQPrefixPickerController>& prefixPickerController() const { return prefixPickerController_; }
    const std::shared_ptr<kit::Popover>& popover() const { return popover_; }

    // Send also waits for the pictures still uploading.
    bool isReadyToSend() const override;
    void updateSendCommand() override;

    void doPlus();
    void doSend();
    void choosePrefix();
    void doneActionSheet();
    void cancelActionSheet();
    void prefixDone(bool cancelled) override;

    int numberOfComponentsInPickerView(kit::PickerView&) override { return 1; }
    int pickerViewNumberOfRowsInComponent(kit::PickerView&, int component) override;
    std::string pickerViewTitleForRow(kit::PickerView&, int row, int component) override;
    void pickerViewDidSelectRow(kit::PickerView&, int row, int component) override;

    void actionSheetCancel(kit::ActionSheet& sheet) override;
    bool popoverControllerShouldDismissPopover(kit::Popover&) override { return false; }

    void deletePost(CQMessageAdvancedController& advanced, const std::string& message) override;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;
    void didRotateFromInterfaceOrientation(kit::Orientation from) override;
    std::string typeName() const override { return "CQMessageController"; }

private:
    std::shared_ptr<CQMessageController> self();
    void buildToolbar();
    std::string advancedTitle() const;
    void showPrefixSheet();
    void showPrefixPopover();
    void showChosenPrefix();
    void takeBackBody();
    // The pictures the advanced screen attached, by name, under the body.
    void showAttachments();

    std::optional<std::int64_t> threadID_;
    std::optional<std::int64_t> forumID_;
    std::int64_t postStartTime_ = 0;
    int postType_ = kReply;
    std::shared_ptr<kit::ActionSheet> as_;
    std::shared_ptr<kit::PickerView> wheel_;
    bool asShown_ = false;
    kit::Value prefixes_ = kit::Value::array();
    std::shared_ptr<CQMessageAdvancedController> ac_;
    std::shared_ptr<CQPrefixPickerController> prefixPickerController_;
    std::shared_ptr<kit::Popover> popover_;
    bool showPopover_ = false;
    bool prefixRequired_ = false;
    bool canAttach_ = false;
    bool canDelete_ = false;
    std::optional<int> selectedPrefix_;
    int savedSelectionLocation_ = -1;
    int savedSelectionLength_ = -1;
    std::weak_ptr<CQMessageControllerDelegate> CQdelegate_;
    std::shared_ptr<kit::Toolbar> toolbar_;
    std::shared_ptr<kit::BarButtonItem> advancedItem_;
    std::shared_ptr<kit::BarButtonItem> sendItem_;
    std::shared_ptr<kit::Label> attachedLabel_;
};

}
