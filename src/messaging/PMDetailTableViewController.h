#pragma once

#include "core/ReplyHandler.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Value.h"
#include "core/ReloadsOnPull.h"
#include "kit/ui/MessageControllerDelegate.h"
#include "kit/ui/TableViewController.h"
#include "composer/ComposerHandOver.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cq {

// One private message, drawn as a post row: sender, avatar, date, online
// mark and the styled body with its quotes, smileys, links and pictures. A
// message of the sent folder starts with its recipients. "Reply" answers it
// in the composer, quoting it; a tapped picture opens the photo browser on
// the message's pictures.
//
// Route "lk://PMs/(initWithPMID:)" with the query "title" and "folderid";
// an id that is not a whole number opens nothing.
class PMDetailTableViewController : public kit::TableViewController,
                                    public kit::MessageControllerDelegate,
                                    public ReloadsOnPull {
public:
    static constexpr int kLoadMode = 0;
    static constexpr int kSendMode = 1;

    static std::shared_ptr<PMDetailTableViewController> initWithPMID(const std::string& pmID, const kit::Value& query);

    PMDetailTableViewController(std::string pmID, const kit::Value& query);

    std::uint32_t seed() const { return seed_; }
    const std::string& pmID() const { return pmID_; }
    int folderID() const { return folderID_; }
    const kit::Value& pmData() const { return pmData_; }
    // The photo browser's entries of the message's pictures.
    const kit::Value& photoData() const { return photoData_; }
    // The body's markup before it is styled: the sent folder's recipients
    // line and the message, smileys in.
    static std::string bodyMarkup(const kit::Value& message, bool sentFolder);

    void replyPressed();
    void composeController(kit::MessageController& composer, const std::vector<std::shared_ptr<kit::MessageField>>& fields) override;
    void imageThumbnailClicked(const kit::Value& object);
    void updateTableWithData();
    void showLoading(bool show) override;
    void viewDidLoad() override;
    std::shared_ptr<kit::TableViewDelegate> createDelegate() override;
    // A message that did not load is asked for again by a pull (r).
    void reloadPressed() override;
    bool isLoadingList() const override;
    ComposerHandOver& composerHandOver() { return handOver_; }

    std::string typeName() const override { return "PMDetailTableViewController"; }

private:
    std::shared_ptr<PMDetailTableViewController> self();
    void start();
    ReplyHandler::Handling handling();
    void succeeded(CQFormDataRequest& request, const kit::Value& reply);

    std::uint32_t seed_;
    kit::Value photoData_ = kit::Value::array();
    kit::Value pmData_ = kit::Value::object();
    std::string pmID_;
    int folderID_ = 0;

    // Before the reply handler, which installs it.
    ComposerHandOver handOver_;
    ReplyHandler replies_;
    kit::ObserverToken imageObserver_;
};

}
