#pragma once

#include "core/Changelog.h"
#include "kit/ui/TableViewController.h"

#include <memory>
#include <string>
#include <vector>

namespace cq {

// A modal notice closed by its "OK" row: what is new in the versions since
// the last launch, or the one-time introduction to the settings and the push
// service.
class PopupNoticeViewController : public kit::TableViewController {
public:
    static constexpr int kChangelogNotice = 0;
    static constexpr int kFirstRunNotice = 1;

    PopupNoticeViewController();

    // Both before the screen loads: the table is built once, from these.
    int type() const { return type_; }
    void setType(int type);
    // The entries in the order the caller wants them shown.
    const std::vector<Changelog::Entry>& changed() const { return changed_; }
    void setChanged(std::vector<Changelog::Entry> changed);

    void okPressed();

    void viewDidLoad() override;
    // A notice turns with the device even when the user locked the screens
    // to portrait.
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation) override { return true; }

    std::string typeName() const override { return "PopupNoticeViewController"; }

private:
    std::shared_ptr<PopupNoticeViewController> self();

    int type_ = kChangelogNotice;
    std::vector<Changelog::Entry> changed_;
};

}
