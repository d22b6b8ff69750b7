#pragma once

#include "kit/ui/Display.h"
#include "kit/ui/View.h"

#include <memory>
#include <string>

namespace kit {

class ProgressOverlay;

class ProgressOverlayDelegate {
public:
    virtual ~ProgressOverlayDelegate() = default;
    virtual void progressOverlayWasHidden(ProgressOverlay&) { }
};

// A dimmed box over a screen's view with a spinner or a progress bar and
// text ("Logging in...", "Loading..."). Created hidden.
class ProgressOverlay : public View {
public:
    enum class Mode { Indeterminate, Determinate, CustomView };

    explicit ProgressOverlay(Rect frame = {});
    // Sized to `view`'s bounds and added on top of it.
    static std::shared_ptr<ProgressOverlay> over(const std::shared_ptr<View>& view);

    const std::string& text() const { return text_; }
    void setText(std::string t)
    {
        if (t == text_) return;
        text_ = std::move(t);
        Display::setNeeded();
    }
    const std::string& detailsText() const { return details_; }
    void setDetailsText(std::string t)
    {
        if (t == details_) return;
        details_ = std::move(t);
        Display::setNeeded();
    }
    Mode mode() const { return mode_; }
    void setMode(Mode m)
    {
        if (m == mode_) return;
        mode_ = m;
        Display::setNeeded();
    }
    double progress() const { return progress_; }
    void setProgress(double p)
    {
        if (p == progress_) return;
        progress_ = p;
        Display::setNeeded();
    }

    void show(bool animated = true);
    // Tells the delegate once per hide of a shown overlay.
    void hide(bool animated = true);
    bool isShown() const { return !isHidden(); }
    bool removeFromSuperviewOnHide() const { return removeOnHide_; }
    void setRemoveFromSuperviewOnHide(bool on) { removeOnHide_ = on; }

    std::weak_ptr<ProgressOverlayDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<ProgressOverlayDelegate> d) { delegate_ = std::move(d); }

    std::string typeName() const override { return "ProgressOverlay"; }

protected:
    std::string describeDetails() const override;

private:
    std::string text_;
    std::string details_;
    Mode mode_ = Mode::Indeterminate;
    double progress_ = 0;
    bool removeOnHide_ = false;
    std::weak_ptr<ProgressOverlayDelegate> delegate_;
};

}
