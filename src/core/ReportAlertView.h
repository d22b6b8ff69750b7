#pragma once

#include "kit/net/FormFile.h"
#include "kit/ui/AlertView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {
class FormRequest;
}

namespace cq {

class CQFormDataRequest;

// The "Parse Error" alert for a reply that is not a JSON object. "Report"
// sends the failed exchange to the central service's support; "OK" sends
// nothing. Either way the dismissal is passed on to `myDelegate`.
class ReportAlertView : public kit::AlertView, public kit::AlertViewDelegate {
public:
    // Button indexes.
    static constexpr int kOK = 0;
    static constexpr int kReport = 1;

    // Copies what the report needs from the failed request. The alert is its
    // own delegate; show() it.
    static std::shared_ptr<ReportAlertView> initWithRequestObj(const kit::FormRequest& request,
        std::weak_ptr<kit::AlertViewDelegate> myDelegate = {});

    // The failed request's posted pairs, kept only for a request of the
    // system's class that posted some.
    const std::optional<std::vector<kit::FormField>>& postData() const { return postData_; }
    const std::string& url() const { return url_; }
    const std::string& response() const { return response_; }
    // The reply's HTTP status; 0 when none came.
    int status() const { return status_; }
    std::weak_ptr<kit::AlertViewDelegate> myDelegate() const { return myDelegate_; }

    void alertViewDidDismissWithButtonIndex(kit::AlertView& alert, int buttonIndex) override;
    // A dismissal without a button is passed on too, so a screen that leaves
    // when its alert goes away also leaves when another alert replaced it.
    void alertViewCancel(kit::AlertView& alert) override;

    // Sends "report_unparsable" without a delegate and answers the request.
    std::shared_ptr<CQFormDataRequest> sendReport() const;

    // The platform's property-list text of an array of {"key", "value"}
    // dictionaries in posting order, leaving out every pair whose key
    // contains "password" in any case.
    static std::string postDataDescription(const std::vector<kit::FormField>& fields);

    ReportAlertView(std::string title, std::string message);

private:
    std::optional<std::vector<kit::FormField>> postData_;
    std::string url_;
    std::string response_;
    int status_ = 0;
    std::weak_ptr<kit::AlertViewDelegate> myDelegate_;
};

}
