#pragma once

#include "kit/base/Value.h"
#include "kit/ui/SettingsReader.h"
#include "kit/ui/TableViewController.h"

#include <memory>
#include <string>
#include <vector>

namespace kit {

class SettingsViewController;
class Switch;

class SettingsViewControllerDelegate {
public:
    virtual ~SettingsViewControllerDelegate() = default;
    // The user is done with the settings: the Done button, or the settings
    // left for a screen that is not one of their own pages.
    virtual void settingsViewControllerDidEnd(SettingsViewController& sender) = 0;
};

// The settings screen over a packaged settings file (see SettingsReader).
// Values live in the standard user defaults under each row's "Key"; a row
// shows the stored value, else the file's "DefaultValue". Every change is
// stored and posted as kAppSettingChanged, with the key as object and
// {key: new value} as user info.
//
// Switches, multi-value lists (a page of choices), text fields, title-value
// rows, child panes (another file, opened as a page of its own with the same
// filter and delegate) and button rows that call the action of their
// "Class" and "Action" in SettingsActionRegistry.
class SettingsViewController : public TableViewController {
public:
    static constexpr const char* kAppSettingChanged = "kAppSettingChanged";
    using Filter = SettingsReader::Filter;

    // `file` names the packaged page "<file>.json".
    explicit SettingsViewController(std::string file = "Settings", Filter hidden = {});

    const std::string& file() const { return file_; }
    std::weak_ptr<SettingsViewControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<SettingsViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    // Before the view loads.
    bool showDoneButton() const { return showDoneButton_; }
    void setShowDoneButton(bool on) { showDoneButton_ = on; }
    bool showCreditsFooter() const { return showCreditsFooter_; }
    void setShowCreditsFooter(bool on) { showCreditsFooter_ = on; }

    // The stored value of `key`, else the file's default for it.
    Value valueForKey(const std::string& key) const;
    // Stores and posts the change; nothing when the value is the same.
    void setValueForKey(const std::string& key, const Value& value);

    // The switch of the row that edits `key` on this page; null when the
    // page is not loaded or has none.
    std::shared_ptr<Switch> switchForKey(const std::string& key) const;
    // The child pane pages opened from this page so far.
    const std::vector<std::shared_ptr<SettingsViewController>>& childPanes() const { return childPanes_; }
    // Builds the rows again from the stored values.
    void reloadSettings();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void didSelectObject(const std::shared_ptr<Object>& object, const IndexPath& indexPath) override;
    std::string typeName() const override { return "SettingsViewController"; }

protected:
    // The page a child pane row opens.
    virtual std::shared_ptr<SettingsViewController> makeChildPane(const Value& specifier);

private:
    std::shared_ptr<Object> makeRow(const Value& specifier);
    void openPage(const std::shared_ptr<ViewController>& page);
    void openChildPane(const Value& specifier);
    void tellDidEnd();
    Value defaultForKey(const std::string& key) const;

    std::string file_;
    Filter hidden_;
    Value page_;
    std::weak_ptr<SettingsViewControllerDelegate> delegate_;
    std::weak_ptr<SettingsViewController> parentPage_;
    std::vector<std::shared_ptr<SettingsViewController>> childPanes_;
    bool showDoneButton_ = true;
    bool showCreditsFooter_ = true;
    bool openingOwnPage_ = false;
};

}
