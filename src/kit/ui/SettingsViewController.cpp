/*
 * Drives a settings page built from a packaged settings file. Each specifier becomes a table row,
 * and values are read from the standard user defaults, falling back to the file's defaults; every
 * change is stored and posted as a notification. reloadSettings rebuilds all rows from the
 * reader's sections, and each row keeps its specifier as user info, which taps and switchForKey
 * read back. Multi-value rows and child panes open further pages through openPage, which sets
 * openingOwnPage_ so that leaving for them does not end the settings; the same flag makes the page
 * rebuild its rows when it appears again. Child pane pages are kept in childPanes_ and share the
 * delegate, filter and button options.
 */
#include "kit/ui/SettingsViewController.h"

#include "kit/base/Localization.h"
#include "kit/base/Log.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/UserDefaults.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/SettingsActionRegistry.h"
#include "kit/ui/SettingsValueListViewController.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TableButtonItem.h"
#include "kit/ui/TableCaptionItem.h"
#include "kit/ui/TableControlItem.h"
#include "kit/ui/TableSectionedDataSource.h"
#include "kit/ui/TextField.h"

namespace kit {

namespace {

std::string localizedTitle(const Value& specifier)
{
    const std::string title = specifier["Title"].stringValue();
    // An empty title is returned without a lookup, so callers can test the result for empty; the
    // constructor then leaves the title unset.
    return title.empty() ? title : localized(title);
}

}

SettingsViewController::SettingsViewController(std::string file, Filter hidden)
    : TableViewController(TableViewStyle::Grouped)
    , file_(std::move(file))
    , hidden_(std::move(hidden))
    , page_(SettingsReader::loadFile(file_).value_or(Value::object()))
{
    if (const std::string title = localizedTitle(page_); !title.empty()) {
        setTitle(title);
    }
}

Value SettingsViewController::defaultForKey(const std::string& key) const
{
    // The first specifier with the key wins; with none, a default-constructed Value is returned.
    for (const Value& specifier : page_["PreferenceSpecifiers"].items()) {
        if (specifier["Key"].stringValue() == key) {
            return specifier["DefaultValue"];
        }
    }
    return {};
}

Value SettingsViewController::valueForKey(const std::string& key) const
{
    Value stored = UserDefaults::standard().objectForKey(key);
    // Only a stored value that exists hides the default, and the default is never written to the
    // defaults here.
    return stored.exists() ? stored : defaultForKey(key);
}

void SettingsViewController::setValueForKey(const std::string& key, const Value& value)
{
    // The comparison is against valueForKey, so a value equal to the file's default is not stored
    // while the key has nothing stored. Writes with an unchanged value, including one that differs
    // only as text versus number, post nothing.
    if (key.empty() || SettingsValueListViewController::sameValue(valueForKey(key), value)) {
        return;
    }
    auto& defaults = UserDefaults::standard();
    defaults.setObject(key, value);
    // Written and synchronized before posting, so observers that read the defaults see the new
    // value.
    defaults.synchronize();
    // Observers may release this page; keep it for the rest of the call.
    const auto keep = shared_from_this();
    NotificationCenter::defaultCenter().post(kAppSettingChanged, Value(key), Value(Dictionary { { key, value } }));
}

std::shared_ptr<Object> SettingsViewController::makeRow(const Value& specifier)
{
    const std::string type = specifier["Type"].stringValue();
    const std::string key = specifier["Key"].stringValue();
    const std::string title = localizedTitle(specifier);
    // Controls capture this weak pointer rather than the page. The page owns its rows and their
    // controls, so a shared capture would keep the page alive through its own controls.
    const std::weak_ptr<SettingsViewController> weak = std::static_pointer_cast<SettingsViewController>(shared_from_this());
    std::shared_ptr<TableItem> row;

    if (type == "PSToggleSwitchSpecifier") {
        auto toggle = std::make_shared<Switch>();
        toggle->setOn(valueForKey(key).boolValue());
        toggle->addTarget(std::weak_ptr<const void>(weak), [weak, key](Control& sender) {
            if (auto self = weak.lock()) {
                // The switch's new state is passed as the value, so a toggle stores a bool.
                self->setValueForKey(key, static_cast<Switch&>(sender).isOn());
            } }, ControlEvent::ValueChanged);
        row = TableControlItem::make(title, toggle);
    } else if (type == "PSTextFieldSpecifier") {
        auto field = std::make_shared<TextField>();
        field->setText(valueForKey(key).stringValue());
        field->setSecure(specifier["IsSecure"].boolValue());
        field->addTarget(std::weak_ptr<const void>(weak), [weak, key](Control& sender) {
            if (auto self = weak.lock()) {
                self->setValueForKey(key, static_cast<TextField&>(sender).text());
            } }, ControlEvent::EditingChanged);
        row = TableControlItem::make(title, field);
    } else if (type == "PSMultiValueSpecifier" || type == "PSTitleValueSpecifier") {
        const Value value = valueForKey(key);
        auto shown = SettingsValueListViewController::titleForValue(specifier, value);
        // A stored value that matches no choice, or a title-value row without choices, shows its
        // own stringValue instead.
        row = TableCaptionItem::make(shown ? *shown : value.stringValue(), title);
    } else if (type == "PSChildPaneSpecifier") {
        // Child pane and button rows carry only their title; their work is done on tap in
        // didSelectObject.
        row = TableTextItem::make(title);
    } else if (type == "PSButtonSpecifier") {
        row = TableButtonItem::make(title);
    } else {
        Log::warning(format("Settings: row type %@ is not shown", { arg(type) }));
        // Unknown types give no row; reloadSettings skips the null, and the section keeps its
        // other rows.
        return nullptr;
    }
    // didSelectObject and switchForKey read the specifier back from here.
    row->setUserInfo(specifier);
    return row;
}

void SettingsViewController::reloadSettings()
{
    SettingsReader reader(page_, hidden_);
    std::vector<TableSectionedDataSource::Section> items;
    std::vector<std::string> titles;
    for (const auto& section : reader.sections()) {
        TableSectionedDataSource::Section rows;
        for (const Value& specifier : section.specifiers) {
            if (auto row = makeRow(specifier)) {
                rows.push_back(std::move(row));
            }
        }
        // Every section is kept even when all its rows were dropped, so items and titles stay
        // index for index.
        items.push_back(std::move(rows));
        titles.push_back(localizedTitle(section.heading));
    }
    // The new data source replaces the old rows and their controls, so the rows show values stored
    // since the last build.
    setDataSource(TableSectionedDataSource::make(std::move(items), std::move(titles)));
}

std::shared_ptr<Switch> SettingsViewController::switchForKey(const std::string& key) const
{
    auto sections = std::dynamic_pointer_cast<TableSectionedDataSource>(dataSource());
    if (!sections) {
        return nullptr;
    }
    for (const auto& rows : sections->items()) {
        for (const auto& object : rows) {
            auto row = std::dynamic_pointer_cast<TableControlItem>(object);
            // Only control rows whose specifier has the key are considered, and the first one
            // whose control is a switch is returned; a text field row with the key is passed over.
            if (row && row->userInfo()["Key"].stringValue() == key) {
                if (auto toggle = std::dynamic_pointer_cast<Switch>(row->control())) {
                    return toggle;
                }
            }
        }
    }
    return nullptr;
}

void SettingsViewController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    // Both options are read only here, so changing them after the view has loaded does not change
    // this view.
    if (showDoneButton_) {
        auto done = BarButtonItem::withSystemItem(BarButtonItem::SystemItem::Done);
        const std::weak_ptr<SettingsViewController> weak = std::static_pointer_cast<SettingsViewController>(shared_from_this());
        // The button holds a weak pointer, so it does not keep the page alive. Done ends the
        // settings through the delegate without popping the page.
        done->setTarget(std::weak_ptr<const void>(weak), [weak](BarButtonItem&) {
            if (auto self = weak.lock()) {
                self->tellDidEnd();
            }
        });
        navigationItem().setRightBarButtonItem(done);
    }
    if (showCreditsFooter_) {
        auto credits = std::make_shared<Label>();
        credits->setText(localized("Settings kit"));
        tableView()->setTableFooterView(credits);
    }
    reloadSettings();
}

void SettingsViewController::viewWillAppear(bool animated)
{
    // Back from a page of choices or a child pane: show what was chosen there.
    if (openingOwnPage_) {
        // Cleared before the rebuild, so only a return from a page opened through openPage
        // triggers it.
        openingOwnPage_ = false;
        reloadSettings();
    }
    TableViewController::viewWillAppear(animated);
}

void SettingsViewController::viewDidDisappear(bool animated)
{
    TableViewController::viewDidDisappear(animated);
    // Leaving the settings ends them (so that the program loads the new
    // values); opening one of their own pages does not.
    if (!openingOwnPage_ && parentPage_.expired()) {
        tellDidEnd();
    }
}

void SettingsViewController::tellDidEnd()
{
    // With no delegate, or one already released, ending does nothing.
    if (auto delegate = delegate_.lock()) {
        delegate->settingsViewControllerDidEnd(*this);
    }
}

void SettingsViewController::openPage(const std::shared_ptr<ViewController>& page)
{
    auto nav = navigationController();
    if (!nav) {
        Log::warning("Settings: no navigation controller to open a page in");
        return;
    }
    // Set before the push, because the push makes this page disappear and viewDidDisappear reads
    // the flag then.
    openingOwnPage_ = true;
    nav->pushViewController(page, true);
}

std::shared_ptr<SettingsViewController> SettingsViewController::makeChildPane(const Value& specifier)
{
    // Child panes get the same hidden filter. A subclass that overrides this and returns null
    // makes the row open nothing.
    return std::make_shared<SettingsViewController>(specifier["File"].stringValue(), hidden_);
}

void SettingsViewController::openChildPane(const Value& specifier)
{
    const std::string file = specifier["File"].stringValue();
    std::shared_ptr<SettingsViewController> page;
    // A page already made for the same file is reused, so childPanes_ holds at most one page per
    // file and keeps its state between visits.
    for (const auto& child : childPanes_) {
        if (child->file() == file) {
            page = child;
        }
    }
    if (!page) {
        page = makeChildPane(specifier);
        if (!page) {
            return;
        }
        page->setTitle(localizedTitle(specifier));
        page->delegate_ = delegate_;
        // The parent link is weak, so the child does not keep its parent alive. While the parent
        // lives, the child's disappearing does not end the settings.
        page->parentPage_ = std::static_pointer_cast<SettingsViewController>(shared_from_this());
        page->showDoneButton_ = showDoneButton_;
        page->showCreditsFooter_ = showCreditsFooter_;
        childPanes_.push_back(page);
    }
    openPage(page);
}

void SettingsViewController::didSelectObject(const std::shared_ptr<Object>& object, const IndexPath& indexPath)
{
    TableViewController::didSelectObject(object, indexPath);
    auto row = std::dynamic_pointer_cast<TableItem>(object);
    if (!row) {
        return;
    }
    const Value specifier = row->userInfo();
    const std::string type = specifier["Type"].stringValue();
    if (type == "PSMultiValueSpecifier") {
        // A fresh page of choices is made on each tap, with this page as owner, so it reads the
        // current stored value.
        openPage(std::make_shared<SettingsValueListViewController>(specifier,
            std::static_pointer_cast<SettingsViewController>(shared_from_this())));
    } else if (type == "PSChildPaneSpecifier") {
        openChildPane(specifier);
    } else if (type == "PSButtonSpecifier") {
        const std::string className = specifier["Class"].stringValue();
        const std::string action = specifier["Action"].stringValue();
        // A failed registry call only logs a warning; the tap has no other effect.
        if (!SettingsActionRegistry::shared().call(className, action, *this, specifier["Key"].stringValue())) {
            Log::warning(format("Settings: no action %@ of %@", { arg(action), arg(className) }));
        }
    }
}

}
