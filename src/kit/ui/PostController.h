#pragma once

#include "kit/ui/PostControllerDelegate.h"
#include "kit/ui/TextView.h"
#include "kit/ui/ViewController.h"

#include <memory>
#include <string>

namespace kit {

// The text post editor: one text, "Cancel" and "Done". Presented modally
// over the screen that wants a text (a photo's caption); it dismisses itself
// and hands the text to its delegate.
class PostController : public ViewController {
public:
    PostController();

    std::string text() const { return textView_->text(); }
    void setText(std::string text) { textView_->setText(std::move(text)); }
    const std::shared_ptr<TextView>& textView() const { return textView_; }
    // Handed back with the text, for the opener's own use.
    const std::shared_ptr<Object>& result() const { return result_; }
    void setResult(std::shared_ptr<Object> result) { result_ = std::move(result); }

    std::weak_ptr<PostControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<PostControllerDelegate> d) { delegate_ = std::move(d); }

    // "Done" and "Cancel".
    void post();
    void cancel();

    void loadView() override;
    void viewWillAppear(bool animated) override;
    std::string typeName() const override { return "PostController"; }

private:
    void dismiss();

    std::shared_ptr<TextView> textView_ = std::make_shared<TextView>();
    std::shared_ptr<Object> result_;
    std::weak_ptr<PostControllerDelegate> delegate_;
};

}
