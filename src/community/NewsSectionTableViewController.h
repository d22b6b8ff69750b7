#pragma once

#include "community/CQSectionPickerController.h"
#include "community/CQSectionPickerDelegate.h"
#include "core/ReloadsOnPull.h"
#include "core/ReplyHandler.h"
#include "kit/base/Value.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/Popover.h"
#include "kit/ui/TableViewController.h"

#include <memory>
#include <string>

namespace cq {

// The articles of one news section of the open forum, page by page, with a
// menu to refresh or to pick another section on a wheel (a pop-over on the
// tablet, a sheet from the bottom on the phone). An article opens in the
// thread screen.
class NewsSectionTableViewController : public kit::TableViewController,
                                       public ReloadsOnPull,
                                       public CQSectionPickerDelegate,
                                       public kit::PickerViewDataSource,
                                       public kit::PickerViewDelegate,
                                       public kit::ActionSheetDelegate,
                                       public kit::PopoverDelegate {
public:
    // Request tags.
    // The list of the reply handler's rule: the section's articles.
    static constexpr const char* kListName = "articles";
    static constexpr int kSectionMode = 1;
    static constexpr int kMoreMode = 2;
    static constexpr int kSectionsMode = 3;

    // The route's part is the section id; -1 (or anything that is not a
    // whole number) stands for the forum's default section.
    static std::shared_ptr<NewsSectionTableViewController> initWithSectionID(const std::string& sectionID, const kit::Value& query);

    explicit NewsSectionTableViewController(int sectionID);

    int sectionID() const { return sectionID_; }
    void setSectionID(int sectionID) { sectionID_ = sectionID; }
    const kit::Value& articles() const { return articles_; }
    int totalArticles() const { return totalArticles_; }
    int currentPage() const { return currentPage_; }
    const kit::Value& sections() const { return sections_; }
    int selectedSectionID() const { return selectedSectionID_; }
    const std::shared_ptr<CQSectionPickerController>& sectionPickerController() const { return sectionPickerController_; }
    const std::shared_ptr<kit::Popover>& popover() const { return popover_; }
    const std::shared_ptr<kit::ActionSheet>& pickerSheet() const { return as_; }

    void initialLoad();
    void reloadPressed() override;
    bool isLoadingList() const override;
    void loadMoreArticles();
    void sectionsPressed();
    void multiButtonPressed();
    void exitPressed();
    void updateTableWithData();

    void sectionDone(bool cancelled) override;

    int numberOfComponentsInPickerView(kit::PickerView& picker) override;
    int pickerViewNumberOfRowsInComponent(kit::PickerView& picker, int component) override;
    std::string pickerViewTitleForRow(kit::PickerView& picker, int row, int component) override;
    void pickerViewDidSelectRow(kit::PickerView& picker, int row, int component) override;

    void actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int buttonIndex) override;
    void actionSheetCancel(kit::ActionSheet& sheet) override;
    bool popoverControllerShouldDismissPopover(kit::Popover& popover) override;

    void showLoading(bool show) override;
    std::shared_ptr<kit::TableViewDelegate> createDelegate() override;
    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;

    std::string typeName() const override { return "NewsSectionTableViewController"; }

private:
    std::shared_ptr<NewsSectionTableViewController> self();
    ReplyHandler::Handling handling();
    void requestSucceeded(CQFormDataRequest& request, const kit::Value& reply);
    // Answers whether it went: a page is refused while the list is on its way.
    bool sendSection(int perPage, int page, int mode);
    void showPicker();
    // The bar buttons while the menu or the picker is up.
    void enableBarButtons(bool enabled);
    // The section id of a row of `sections`; nothing for a row out of range
    // or an id that is not a whole number.
    std::optional<int> sectionIDAtRow(int row) const;

    int sectionID_;
    kit::Value articles_ = kit::Value::array();
    int totalArticles_ = 0;
    int currentPage_ = 1;
    std::shared_ptr<kit::Popover> popover_;
    std::shared_ptr<kit::ActionSheet> as_;
    std::shared_ptr<CQSectionPickerController> sectionPickerController_;
    int selectedSectionID_ = -1;
    kit::Value sections_ = kit::Value::array();
    std::shared_ptr<kit::ActionSheet> popup_;
    ReplyHandler replies_;
};

}
