#pragma once

#include "core/ReplyHandler.h"
#include "kit/base/Value.h"
#include "kit/image/Image.h"
#include "kit/net/FormRequestDelegate.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/TableTextItem.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {
class ActivityLabel;
class Label;
class TemporaryFile;
}

namespace cq {

class CQAttachmentItem;
class CQFormDataRequest;

// Every call is optional.
class CQAttachmentItemDelegate {
public:
    virtual ~CQAttachmentItemDelegate() = default;
    // At the start of the upload, before the request exists.
    virtual void attachmentItemDidStartUpload(CQAttachmentItem&) { }
    // The upload succeeded and the item holds its attachment id.
    virtual void attachmentItemDidFinishUpload(CQAttachmentItem&) { }
    // doDelete removed the item: a running upload was cancelled (true) or
    // the server deleted the picture (false).
    virtual void attachmentItemDidDelete(CQAttachmentItem&, bool duringUpload) { (void)duringUpload; }
    // The alert of a failed, refused or unreadable upload went away.
    virtual void attachmentItemDidError(CQAttachmentItem&) { }
};

using CQAttachmentList = std::vector<std::shared_ptr<CQAttachmentItem>>;

// One picture attached to a post while it is written: a row of the advanced
// screen that uploads itself as soon as it starts, shows its progress and
// then "Done Uploading", and can delete itself again (by cancelling a
// running upload, or on the server).
//
// The picture's file (in the private temporary folder) belongs to the item:
// it goes when the upload has ended, however it ended, and at the latest
// with the item. An item that goes away cancels its running upload.
class CQAttachmentItem : public kit::TableTextItem,
                         public kit::UploadProgressDelegate,
                         public kit::AlertViewDelegate {
public:
    // Request tags.
    static constexpr int kUploadMode = 0;
    static constexpr int kDeleteMode = 1;
    // The upload's time-out; the delete's bound, retries included (it keeps
    // the screen waiting).
    static constexpr double kUploadTimeout = 120;
    static constexpr double kDeleteTimeout = 10;
    // The alert of an upload answered with something that is not JSON.
    static const char* const kParseErrorMessage;
    // Alert tag of a failed upload.
    static constexpr int kUploadAlertTag = 1;

    static std::shared_ptr<CQAttachmentItem> itemWithImage(kit::Image image, std::shared_ptr<kit::TemporaryFile> imageFile,
        std::optional<std::int64_t> forumID, std::optional<std::int64_t> threadID, std::int64_t postStartTime);

    CQAttachmentItem(kit::Image image, std::shared_ptr<kit::TemporaryFile> imageFile, std::optional<std::int64_t> forumID,
        std::optional<std::int64_t> threadID, std::int64_t postStartTime);
    ~CQAttachmentItem() override;

    std::weak_ptr<CQAttachmentItemDelegate> delegate() const { return mydelegate_; }
    void setDelegate(std::weak_ptr<CQAttachmentItemDelegate> d) { mydelegate_ = std::move(d); }
    // The list of every attachment of the post, in row order (not owned).
    void setAttachments(std::weak_ptr<const CQAttachmentList> list) { attachments_ = std::move(list); }

    const kit::Image& aImage() const { return aImage_; }
    const std::filesystem::path& aImagePath() const { return aImagePath_; }
    // The name the upload goes by, which the forum shows with the picture;
    // the temporary file's own until set.
    const std::string& fileName() const { return fileName_; }
    void setFileName(std::string name) { fileName_ = std::move(name); }
    // The name the forum gets it under: the picked file's, else the
    // temporary file's (a picture that came from no file).
    std::string shownName() const { return fileName_.empty() ? aImagePath_.filename().string() : fileName_; }
    const std::shared_ptr<CQFormDataRequest>& request() const { return request_; }
    const std::shared_ptr<kit::ActivityLabel>& aActivity() const { return aActivity_; }
    const std::shared_ptr<kit::Label>& aDoneLabel() const { return aDoneLabel_; }
    std::optional<std::int64_t> forumID() const { return forumID_; }
    std::optional<std::int64_t> threadID() const { return threadID_; }
    std::int64_t postStartTime() const { return postStartTime_; }
    int mode() const { return mode_; }

    // The reply's "attachmentid" as it came; nil until the upload succeeded.
    const kit::Value& attachmentID() const { return attachmentID_; }
    // Its text form, or none.
    std::optional<std::string> attachmentIDText() const;

    void startUpload();
    // True when the item is gone and its row is to be removed.
    bool doDelete();
    // An upload exists and has not ended.
    bool isUploading() const;

    void uploadProgress(const std::shared_ptr<kit::FormRequest>& request, std::uint64_t sent, std::uint64_t total) override;
    void alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex) override;
    void alertViewCancel(kit::AlertView& alert) override;

    std::string displayText() const override;
    std::string typeName() const override { return "CQAttachmentItem"; }

private:
    ReplyHandler::Handling handling();
    void uploaded(const kit::Value& reply);
    // The alert the handler just showed for a failed upload: its closing
    // ends the row.
    void failureShown();
    std::string requestURL() const;
    void addCommonFields(CQFormDataRequest& request) const;
    // Ends the item's hold on the upload: no more calls from it, and the
    // picture's file is removed.
    void endUpload();
    void removeFile();
    void showDone();
    void showAlert(const std::string& title, const std::string& message, int tag);
    void uploadFailedAlertClosed(kit::AlertView& alert);

    std::weak_ptr<CQAttachmentItemDelegate> mydelegate_;
    kit::Image aImage_;
    std::filesystem::path aImagePath_;
    std::string fileName_;
    std::shared_ptr<kit::TemporaryFile> imageFile_;
    std::shared_ptr<CQFormDataRequest> request_;
    std::shared_ptr<kit::ActivityLabel> aActivity_;
    std::shared_ptr<kit::Label> aDoneLabel_;
    std::optional<std::int64_t> threadID_;
    std::optional<std::int64_t> forumID_;
    std::int64_t postStartTime_ = 0;
    kit::Value attachmentID_;
    int mode_ = kUploadMode;
    std::weak_ptr<const CQAttachmentList> attachments_;
    // The alert of a failed upload, until it went away.
    std::shared_ptr<kit::AlertView> failureAlert_;
    // The upload, as a command: it runs through the one road of replies.
    ReplyHandler replies_;
};

}
