#pragma once

#include "kit/ui/AlertView.h"
#include "kit/ui/MessageControllerDelegate.h"
#include "kit/ui/MessageField.h"
#include "kit/ui/TextView.h"
#include "kit/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {

class ActivityLabel;
class Label;
class TextField;

// The message composer: header fields above a body editor, "Cancel" on the
// left and "Send" on the right. It sends nothing itself: Send hands the
// texts to the delegate. Send is enabled only while every required field
// and the body hold text. Usually pushed onto a new navigation controller
// that is presented modally.
class MessageController : public ViewController, public TextViewDelegate, public AlertViewDelegate {
public:
    MessageController();
    ~MessageController() override;

    // The header fields, top to bottom; each shows its text and placeholder.
    const std::vector<std::shared_ptr<MessageField>>& fields() const { return fields_; }
    void setFields(std::vector<std::shared_ptr<MessageField>> fields);
    // The text field of header field `index`; null past the end.
    std::shared_ptr<TextField> fieldView(std::size_t index);
    // The label before it, which reads "<title>:" unless given a text.
    std::shared_ptr<Label> fieldTitleView(std::size_t index);

    std::string body() const { return body_->text(); }
    void setBody(std::string text) { body_->setText(std::move(text)); }
    // The body editor; its selection is the cursor.
    std::shared_ptr<TextView> textEditor();

    std::weak_ptr<MessageControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<MessageControllerDelegate> d) { delegate_ = std::move(d); }

    // Where the keyboard goes on appearing when every field already has
    // text: a header field's index, or the number of fields for the body.
    int firstResponderIndex() const { return firstResponderIndex_; }
    void setFirstResponderIndex(int index) { firstResponderIndex_ = index; }
    // While set, appearing leaves the keyboard where it is.
    bool ignoreResponder() const { return ignoreResponder_; }
    void setIgnoreResponder(bool on) { ignoreResponder_ = on; }

    // Every required field holds text (a recipient field a name), and so
    // does the body.
    bool hasRequiredText() const;
    // Whether Send may go ahead; the default asks only for the required
    // text. A subclass adds its own conditions.
    virtual bool isReadyToSend() const { return hasRequiredText(); }
    // Enables Send exactly when isReadyToSend() and no send is under way;
    // re-run on every change and whenever the activity view comes or goes.
    virtual void updateSendCommand();

    // Hands the fields to the delegate and shows the activity view. Refused
    // (false) when not ready to send and while a send is under way, so one
    // text is not sent twice.
    bool send();
    // The Cancel button: asks first when text was typed since opening.
    void cancel();
    // Closes the composer: the modal presentation of its navigation
    // controller, or its own.
    void dismiss(bool animated);
    // "Sending..." over the composer with the right bar button disabled;
    // false removes it and gives the button back.
    void showActivityView(bool show);
    bool isShowingActivity() const { return activity_ != nullptr; }
    const std::shared_ptr<ActivityLabel>& activityView() const { return activity_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    std::string typeName() const override { return "MessageController"; }

protected:
    // The user changed the texts: Cancel asks first from now on.
    void noteEdited();
    void textViewDidChange(TextView&) override;
    void alertViewClickedButtonAtIndex(AlertView& alert, int buttonIndex) override;

private:
    void wireControls();
    void buildFieldViews();
    void placeEditors(View& root);
    void updateTitle();
    void moveKeyboard();
    void confirmCancel();
    void cancelNow();

    std::vector<std::shared_ptr<MessageField>> fields_;
    std::vector<std::shared_ptr<Label>> titleViews_;
    std::vector<std::shared_ptr<TextField>> fieldViews_;
    std::shared_ptr<TextView> body_ = std::make_shared<TextView>();
    std::shared_ptr<ActivityLabel> activity_;
    std::shared_ptr<AlertView> cancelAlert_;
    std::weak_ptr<MessageControllerDelegate> delegate_;
    int firstResponderIndex_ = 0;
    bool ignoreResponder_ = false;
    bool edited_ = false;
    bool controlsWired_ = false;
    std::size_t wiredFields_ = 0;
};

}
