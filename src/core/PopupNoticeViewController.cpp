/*
 * Builds the notice's table once, when the view loads. A first-run notice holds two sections: the
 * settings introduction and the push introduction. Loading it also stores the running version as
 * the last launched one. A changelog notice holds one section per entry. Either way an OK row goes
 * into the last section, and tapping it closes the modal.
 */
#include "core/PopupNoticeViewController.h"

#include "core/ButtonTableItem.h"
#include "core/Edition.h"
#include "core/NotificationTableDataSource.h"
#include "kit/base/Bundle.h"
#include "kit/base/Localization.h"
#include "kit/base/UserDefaults.h"
#include "kit/ui/TableLongTextItem.h"

namespace cq {

namespace {

// These texts go through kit::localized exactly as written when the first-run notice is built.
const char* const kSettingsIntro
    = "Various settings can be found in the app by tapping \"More\" and then tapping \"Settings\".";

// Chosen when cqIsBranded is set: it sends the user to "More" and then "Settings".
const char* const kBrandedPushIntro
    = "In order to use the free push notification service provided by Colloquo, you will need to create a Colloquo "
      "push service user name and password.  Note that this is not the same as your forum login.  This is a simple "
      "process that should take less than a minute.\n\nOnce this account is created and you log into the forum, your "
      "phone will be sent updates when you get private messages or threads you have subscribed to have new "
      "posts.\n\nTo sign up and enable push notifications, tap \"More\" in the tab bar and then tap "
      "\"Settings\".\n\nIf you would like to read more about the push notification service, tap the \"Help\" tab and "
      "select \"Push\".";

// The text for the other edition: it points to the "Settings" icon on the Home Page instead.
const char* const kMultiForumPushIntro
    = "In order to use the free push notification service provided by Colloquo, you will need to create a Colloquo "
      "push service user name and password.  Note that this is not the same as your forum login.  This is a simple "
      "process that should take less than a minute.\n\nOnce this account is created, the forums you add as favorites "
      "will send your phone updates when you get private messages or threads you have subscribed to have new "
      "posts.\n\nTo sign up and enable push notifications, tap the \"Settings\" icon on the Home Page.\n\nIf you "
      "would like to read more about the push notification service, tap the \"Help\" tab and select \"Push\".";

}

// Variable-height rows let each long-text item take the height its text needs.
PopupNoticeViewController::PopupNoticeViewController()
    : kit::TableViewController(kit::TableViewStyle::Grouped)
{
    setVariableHeightRows(true);
}

// Gives the OK button a shared pointer to this screen as its target.
std::shared_ptr<PopupNoticeViewController> PopupNoticeViewController::self()
{
    return std::static_pointer_cast<PopupNoticeViewController>(selfController());
}

// The setters only store values; nothing rebuilds the table after viewDidLoad has run.
void PopupNoticeViewController::setType(int type)
{
    if (type == type_)
        return;
    type_ = type;
}

void PopupNoticeViewController::setChanged(std::vector<Changelog::Entry> changed)
{
    if (changed == changed_)
        return;
    changed_ = std::move(changed);
}

void PopupNoticeViewController::okPressed()
{
    dismissModalViewController(true);
}

void PopupNoticeViewController::viewDidLoad()
{
    kit::TableViewController::viewDidLoad();

    std::vector<NotificationTableDataSource::Section> items;
    std::vector<std::string> titles;
    // Section titles and rows are pushed in step, so titles[i] heads items[i].
    if (type_ == kFirstRunNotice) {
        titles.push_back(kit::localized("Settings"));
        items.push_back({ kit::TableLongTextItem::make(kit::localized(kSettingsIntro)) });
        titles.push_back(kit::localized("Push Notifications"));
        items.push_back({ kit::TableLongTextItem::make(kit::localized(cqIsBranded ? kBrandedPushIntro : kMultiForumPushIntro)) });

        // Stored as soon as the introduction is built, so that closing it at
        // once still counts as having seen it and later notices list only
        // newer versions.
        auto& defaults = kit::UserDefaults::standard();
        defaults.setObject("CQ_LAST_LAUNCHED_VERSION", kit::Bundle::main().shortVersion());
        defaults.synchronize();
    } else {
        // Entries keep the caller's order. An entry with an empty changelog still gets a titled
        // section with no rows.
        for (const auto& entry : changed_) {
            titles.push_back(kit::format(kit::localized("New In Version %@"), { kit::arg(entry.version) }));
            NotificationTableDataSource::Section rows;
            for (const auto& text : entry.changelog)
                rows.push_back(kit::TableLongTextItem::make(kit::localized(text)));
            items.push_back(std::move(rows));
        }
    }

    // A notice without any section still needs its way out: the OK row then
    // stands in a section of its own.
    if (items.empty()) {
        // For example, a changelog notice with no entries ends up with exactly one untitled
        // section, which holds only the OK row.
        items.emplace_back();
        titles.emplace_back();
    }
    // The spaces around "OK" are part of the title passed to kit::localized.
    auto ok = ButtonTableItem::itemCenterButtonText(&PopupNoticeViewController::okPressed, self(), kit::localized("     OK     "));
    ok->setGray(false);
    // On the first-run notice, the OK row follows the push introduction.
    items.back().push_back(ok);

    setDataSource(NotificationTableDataSource::initWithItems(std::move(items), std::move(titles)));
}

}
