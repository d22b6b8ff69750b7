#pragma once

#include "kit/base/Value.h"
#include "kit/image/Image.h"
#include "kit/net/HttpError.h"
#include "kit/ui/ImageRequestDelegate.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kit {

class ImageLoader;

// One picture asked of the image loader: its URL, who hears of it, and how
// it ended. Made by ImageLoader::load().
class ImageRequest : public std::enable_shared_from_this<ImageRequest> {
public:
    enum class State { Waiting, Loading, Finished, Failed, Cancelled };
    enum class Failure {
        None,
        // Not http, https or a packaged picture that exists.
        UnsupportedURL,
        // The exchange failed: see httpError().
        Connection,
        // The server answered with a status outside 200 to 299.
        Status,
        // Above the loader's maximum content length or its cap on bytes.
        TooLarge,
        // Not a picture, or one with more pixels than the loader's cap.
        Undecodable,
    };
    // Called after the delegate when the request finished or failed, never
    // after a cancel.
    using Completion = std::function<void(ImageRequest&)>;

    const std::string& url() const { return url_; }
    // The room its picture is decoded for; no limits: the loader's own.
    ImageBox box() const { return box_; }
    std::weak_ptr<ImageRequestDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<ImageRequestDelegate> delegate) { delegate_ = std::move(delegate); }
    void setCompletion(Completion completion) { completion_ = std::move(completion); }
    // Whatever the asker wants back with the answer (the node to draw into).
    const std::shared_ptr<Object>& userInfo() const { return userInfo_; }
    void setUserInfo(std::shared_ptr<Object> info) { userInfo_ = std::move(info); }

    State state() const { return state_; }
    // Not yet finished, failed or cancelled.
    bool isPending() const { return state_ == State::Waiting || state_ == State::Loading; }
    const std::optional<Image>& image() const { return image_; }
    // Answered by the image cache, without a fetch.
    bool isFromCache() const { return fromCache_; }
    Failure failure() const { return failure_; }
    // The server's status, when it answered.
    int statusCode() const { return status_; }
    const std::optional<HttpError>& httpError() const { return httpError_; }

    // Tells the delegate imageRequestDidCancelLoad and nothing after that.
    // The fetch stops when no other request waits for the same URL.
    void cancel();

private:
    friend class ImageLoader;
    explicit ImageRequest(std::string url);

    void notifyStart();
    void finish(const Image& image, bool fromCache);
    void fail(Failure failure, int status, std::optional<HttpError> error);

    std::string url_;
    ImageBox box_;
    std::weak_ptr<ImageRequestDelegate> delegate_;
    Completion completion_;
    std::shared_ptr<Object> userInfo_;
    std::weak_ptr<ImageLoader> loader_;
    State state_ = State::Waiting;
    bool started_ = false;
    std::optional<Image> image_;
    bool fromCache_ = false;
    Failure failure_ = Failure::None;
    int status_ = 0;
    std::optional<HttpError> httpError_;
};

}
