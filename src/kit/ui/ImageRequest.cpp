/*
 * Moves a request to one ending: cancel, finish and fail act only while pending and set the state
 * before any callback; finish and fail send one start notice first and run the completion after
 * the delegate.
 */
#include "kit/ui/ImageRequest.h"

#include "kit/ui/ImageLoader.h"

namespace kit {

ImageRequest::ImageRequest(std::string url)
    : url_(std::move(url))
{
}

void ImageRequest::cancel()
{
    // A second cancel, or one after an ending, does nothing.
    if (!isPending()) {
        return;
    }
    // The loader may hold the last reference.
    auto keep = shared_from_this();
    state_ = State::Cancelled;
    if (auto loader = loader_.lock()) {
        loader->detach(*this);
    }
    if (auto d = delegate_.lock()) {
        d->imageRequestDidCancelLoad(*this);
    }
}

void ImageRequest::notifyStart()
{
    // The start notice goes out once, and never after an ending.
    if (started_ || !isPending()) {
        return;
    }
    started_ = true;
    if (auto d = delegate_.lock()) {
        d->imageRequestDidStartLoad(*this);
    }
}

void ImageRequest::finish(const Image& image, bool fromCache)
{
    // A callback may drop the last reference, as the image view's completion does by resetting its
    // request.
    auto keep = shared_from_this();
    // A delegate hears of the start before the end, even when the answer
    // overtook the posted start.
    notifyStart();
    if (!isPending()) {
        return;
    }
    state_ = State::Finished;
    image_ = image;
    fromCache_ = fromCache;
    if (auto d = delegate_.lock()) {
        d->imageRequestDidFinishLoad(*this);
    }
    if (completion_) {
        completion_(*this);
    }
}

void ImageRequest::fail(Failure failure, int status, std::optional<HttpError> error)
{
    auto keep = shared_from_this();
    notifyStart();
    if (!isPending()) {
        return;
    }
    state_ = State::Failed;
    failure_ = failure;
    status_ = status;
    httpError_ = std::move(error);
    if (auto d = delegate_.lock()) {
        d->imageRequestDidFailLoad(*this);
    }
    if (completion_) {
        completion_(*this);
    }
}

}
