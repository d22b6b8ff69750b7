#include "composer/CQAttachmentItem.h"

#include "core/CQFormDataRequest.h"
#include "core/DataManager.h"
#include "core/JSONValue.h"
#include "kit/base/Localization.h"
#include "kit/base/Log.h"
#include "kit/base/TemporaryFile.h"
#include "kit/ui/ActivityLabel.h"
#include "kit/ui/Label.h"
#include "kit/ui/StyleSheet.h"
#include "kit/ui/Window.h"


namespace cq {

namespace {

    // The transfer library's own words for a connection failure say more
    // than the generic description.
    std::string connectionErrorText(const kit::HttpError& error)
    {
        if (error.isServerError()) {
            return error.description + ".";
        }
        const std::string text = error.isConnectionFailure() ? error.underlyingOrDescription() : error.description;
        return kit::format(kit::localized("Connection error: %@"), { kit::arg(text) });
    }

}

const char* const CQAttachmentItem::kParseErrorMessage
    = "The remote server sent an unknown response.  This could be a result of the forum software plugin being outdated.  "
      "Please contact the forum administrator and notify them that there is an issue with the Colloquo plug-in.";

std::shared_ptr<CQAttachmentItem> CQAttachmentItem::itemWithImage(kit::Image image, std::shared_ptr<kit::TemporaryFile> imageFile,
    std::optional<std::int64_t> forumID, std::optional<std::int64_t> threadID, std::int64_t postStartTime)
{
    return std::make_shared<CQAttachmentItem>(std::move(image), std::move(imageFile), forumID, threadID, postStartTime);
}

CQAttachmentItem::CQAttachmentItem(kit::Image image, std::shared_ptr<kit::TemporaryFile> imageFile,
    std::optional<std::int64_t> forumID, std::optional<std::int64_t> threadID, std::int64_t postStartTime)
    : aImage_(std::move(image))
    , aImagePath_(imageFile ? imageFile->path() : std::filesystem::path())
    , imageFile_(std::move(imageFile))
    , aActivity_(std::make_shared<kit::ActivityLabel>(kit::ActivityLabel::Style::Gray, kit::localized("Uploading...")))
    , aDoneLabel_(std::make_shared<kit::Label>())
    , threadID_(threadID)
    , forumID_(forumID)
    , postStartTime_(postStartTime)
    , replies_(handling())
{
    // An empty URL: the row reacts to taps, which the advanced screen handles.
    setURL("");
    aActivity_->setBackgroundColor(kit::Color::clear());
}

CQAttachmentItem::~CQAttachmentItem()
{
    // The handler cancels the upload as it goes.
    if (failureAlert_) {
        failureAlert_->setDelegate({});
    }
    removeFile();
}

std::string CQAttachmentItem::displayText() const
{
    return aActivity_->isHidden() ? aDoneLabel_->text() : aActivity_->text();
}

std::optional<std::string> CQAttachmentItem::attachmentIDText() const
{
    if (!attachmentID_.isString() && !attachmentID_.isNumber()) {
        return std::nullopt;
    }
    auto text = CQFormDataRequest::postValueText(attachmentID_);
    if (!text || text->empty()) {
        return std::nullopt;
    }
    return text;
}

bool CQAttachmentItem::isUploading() const
{
    // The repeat after a connection failure that reached nothing is the
    // same upload.
    return replies_.isRunning(kUploadMode);
}

// The handler reads the reply, repeats an upload that reached nothing once,
// and shows the "Error" alerts; the item says an unreadable reply in its own
// words. Every failure's alert ends the row when it closes.
ReplyHandler::Handling CQAttachmentItem::handling()
{
    ReplyHandler::Handling h;
    h.success = [this](CQFormDataRequest&, const kit::Value& reply) { uploaded(reply); };
    h.hideLoading = [this] { endUpload(); };
    h.ownsUnreadable = [this](CQFormDataRequest&) {
        showAlert(kit::localized("Parse Error"), kit::localized(kParseErrorMessage), kUploadAlertTag);
        return true;
    };
    h.afterErrorAlert = [this](CQFormDataRequest&, const kit::Value&) { failureShown(); };
    h.afterConnectionErrorAlert = [this](CQFormDataRequest&, const kit::HttpError&) { failureShown(); };
    return h;
}

void CQAttachmentItem::failureShown()
{
    auto alert = kit::Window::shared()->topAlert();
    if (!alert) {
        return;
    }
    alert->setTag(kUploadAlertTag);
    failureAlert_ = alert;
}

std::string CQAttachmentItem::requestURL() const
{
    return DataManager::sharedDataManager().forumRequestURL().value_or("") + "/colloquo/request.php";
}

void CQAttachmentItem::addCommonFields(CQFormDataRequest& request) const
{
    if (forumID_) {
        request.setPostValue("forumid", *forumID_);
    }
    if (threadID_) {
        request.setPostValue("threadid", *threadID_);
    }
}

// ---- Upload ---------------------------------------------------------------

void CQAttachmentItem::startUpload()
{
    auto keep = shared_from_this();
    if (auto d = mydelegate_.lock()) {
        d->attachmentItemDidStartUpload(*this);
    }
    request_ = CQFormDataRequest::requestWithURL(requestURL());
    mode_ = kUploadMode;
    request_->setMode(kUploadMode);
    request_->setTimeOutSeconds(kUploadTimeout);
    request_->setPostValue("cmd", "upload_attachment");
    request_->addFile("attachment", aImagePath_, fileName_);
    addCommonFields(*request_);
    if (DataManager::sharedDataManager().isPHPBB()) {
        std::string ids;
        if (auto list = attachments_.lock()) {
            for (const auto& item : *list) {
                if (auto id = item->attachmentIDText()) {
                    ids += (ids.empty() ? "" : ";") + *id;
                }
            }
        }
        request_->setPostValue("attachmentids", ids);
    }
    request_->setPostValue("poststarttime", postStartTime_);
    auto self = std::static_pointer_cast<CQAttachmentItem>(shared_from_this());
    request_->setUploadProgressDelegate(std::static_pointer_cast<kit::UploadProgressDelegate>(self));
    replies_.handling().alertDelegate = std::static_pointer_cast<kit::AlertViewDelegate>(self);
    // One upload of this picture at a time. An upload that went twice only
    // leaves an attachment no post names, so it goes as a request that may
    // be repeated: it ends with its item, and a lost answer is a failure.
    ReplyHandler::Command upload { "upload_attachment", aImagePath_.string() };
    upload.repeatable = true;
    replies_.sendCommand(std::move(upload), request_);
}

void CQAttachmentItem::uploadProgress(const std::shared_ptr<kit::FormRequest>& request, std::uint64_t sent, std::uint64_t total)
{
    if (request != request_ || total == 0) {
        return;
    }
    aActivity_->setProgress(static_cast<double>(sent) / static_cast<double>(total));
}

void CQAttachmentItem::endUpload()
{
    if (request_) {
        request_->clearDelegate();
        request_.reset();
    }
    removeFile();
}

void CQAttachmentItem::removeFile()
{
    // The file removes itself when its last holder lets go.
    imageFile_.reset();
}

void CQAttachmentItem::uploaded(const kit::Value& reply)
{
    auto keep = shared_from_this();
    if (mode_ != kUploadMode) {
        return;
    }
    attachmentID_ = reply["data"]["attachmentid"];
    if (!attachmentIDText()) {
        // Nothing was attached that the post could name: a failure, not "Done".
        attachmentID_ = kit::Value();
        kit::Log::warning("An upload reply reported success without an attachment id.");
        const std::string message = reply["message"].stringValue();
        showAlert(kit::localized("Error"), message.empty() ? kit::localized("The forum did not accept the picture.") : message,
            kUploadAlertTag);
        return;
    }
    if (auto d = mydelegate_.lock()) {
        d->attachmentItemDidFinishUpload(*this);
    }
    showDone();
}

void CQAttachmentItem::showDone()
{
    const auto sheet = kit::StyleSheet::global();
    aDoneLabel_->setFont(sheet->fontNamed("activityLabelFont").value_or(kit::Font::boldSystem(17)));
    aDoneLabel_->setTextColor(sheet->colorNamed("tableActivityTextColor").value_or(kit::Color::gray()));
    aDoneLabel_->setBackgroundColor(kit::Color::clear());
    aDoneLabel_->setText(kit::localized("Done Uploading"));
    aDoneLabel_->setFrame({ 138, 10, 130, 30 });
    if (auto parent = aActivity_->superview()) {
        parent->addSubview(aDoneLabel_);
    }
    aActivity_->setHidden(true);
}

void CQAttachmentItem::showAlert(const std::string& title, const std::string& message, int tag)
{
    auto alert = kit::AlertView::make(title, message, std::static_pointer_cast<CQAttachmentItem>(shared_from_this()),
        kit::localized("OK"));
    alert->setTag(tag);
    if (tag == kUploadAlertTag) {
        failureAlert_ = alert;
    }
    alert->show();
}

void CQAttachmentItem::alertViewClickedButtonAtIndex(kit::AlertView& alert, int)
{
    uploadFailedAlertClosed(alert);
}

void CQAttachmentItem::alertViewCancel(kit::AlertView& alert)
{
    // Another alert took this one's place: the failure still ends the row,
    // or it would stay as a picture that never reached the forum.
    uploadFailedAlertClosed(alert);
}

void CQAttachmentItem::uploadFailedAlertClosed(kit::AlertView& alert)
{
    if (alert.tag() != kUploadAlertTag || &alert != failureAlert_.get()) {
        return;
    }
    auto keep = shared_from_this();
    failureAlert_.reset();
    if (auto d = mydelegate_.lock()) {
        d->attachmentItemDidError(*this);
    }
}

// ---- Delete ---------------------------------------------------------------

bool CQAttachmentItem::doDelete()
{
    auto keep = shared_from_this();
    if (isUploading()) {
        replies_.cancel(kUploadMode);
        endUpload();
        if (auto d = mydelegate_.lock()) {
            d->attachmentItemDidDelete(*this, true);
        }
        return true;
    }

    auto request = CQFormDataRequest::requestWithURL(requestURL());
    mode_ = kDeleteMode;
    request->setMode(kDeleteMode);
    request->setPostValue("cmd", "delete_attachment");
    request->setPostValue("attachmentid", attachmentID_);
    addCommonFields(*request);
    request->setPostValue("poststarttime", postStartTime_);
    // The screen waits for this one, so the wait is bounded as a whole (a
    // server that trickles bytes would hold it for ever) and not repeated.
    request->setTimeOutSeconds(kDeleteTimeout);
    request->setTotalTimeOutSeconds(kDeleteTimeout);
    request->setNumberOfTimesToRetryOnTimeout(0);
    request->startSynchronous();

    if (request->error() || !request->reply()) {
        const kit::HttpError error = request->error().value_or(kit::HttpError::connectionFailure({}, false));
        showAlert(kit::localized(error.isServerError() ? "Server Error" : "Error"), connectionErrorText(error), 0);
        return false;
    }
    const kit::Value reply = JSONValue(request->responseString());
    if (!reply.isObject()) {
        showAlert(kit::localized("Parse Error"), kit::localized(kParseErrorMessage), 0);
        return false;
    }
    if (!reply["success"].boolValue()) {
        showAlert(kit::localized("Error"), reply["message"].stringValue(), 0);
        return false;
    }
    if (auto d = mydelegate_.lock()) {
        d->attachmentItemDidDelete(*this, false);
    }
    return true;
}

}
