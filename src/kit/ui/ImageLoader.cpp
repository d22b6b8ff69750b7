/*
 * Turns URL requests into pictures: a request is answered from memory or a packaged picture, joins
 * a fetch already under way for its URL, or becomes a new fetch that starts from the disk copy or
 * waits for one of the concurrent download slots. A fetch downloads through a transport, checks
 * status and size, hands the bytes to the decoder at the largest box its requests need, stores
 * results in ImageCache and finishes its requests. Transport and decoder callbacks hold the loader
 * weakly, so those arriving after it is gone do nothing.
 */
#include "kit/ui/ImageLoader.h"

#include "kit/base/Device.h"
#include "kit/base/Log.h"
#include "kit/base/RunLoop.h"
#include "kit/base/SharedInstances.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/ImageCache.h"

#include <algorithm>
#include <cctype>

namespace kit {

namespace {

    std::shared_ptr<ImageLoader>& sharedSlot()
    {
        static std::shared_ptr<ImageLoader> loader;
        return loader;
    }

    bool isWebURL(const std::string& url)
    {
        auto startsWith = [&](std::string_view prefix) {
            return url.size() > prefix.size()
                && std::equal(prefix.begin(), prefix.end(), url.begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
        };
        return startsWith("http://") || startsWith("https://");
    }

    template<class T>
    void eraseOne(std::vector<std::shared_ptr<T>>& list, const T* item)
    {
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == item; });
        if (it != list.end()) {
            list.erase(it);
        }
    }

}

// What a fetch ended with: a picture and its bytes, or a failure kind with the HTTP status or
// transport error.
struct ImageLoader::Outcome {
    std::optional<Image> image;
    Bytes data;
    ImageRequest::Failure failure = ImageRequest::Failure::None;
    int status = 0;
    std::optional<HttpError> error;
};

std::shared_ptr<ImageLoader> ImageLoader::shared()
{
    auto& slot = sharedSlot();
    if (!slot) {
        slot = create();
    }
    return slot;
}

void ImageLoader::resetShared()
{
    sharedSlot().reset();
}

std::shared_ptr<ImageLoader> ImageLoader::create()
{
    // Every loader made here is owned by a shared_ptr, which weak_from_this in submit, begin and
    // answerLater needs.
    return std::shared_ptr<ImageLoader>(new ImageLoader());
}

ImageLoader::ImageLoader() = default;

ImageLoader::~ImageLoader()
{
    // Nobody is told: the asker may be going away too.
    for (const auto& fetch : running_) {
        // A task id of 0 means no transfer is in flight; fetchEnded sets it so.
        if (fetch->transport && fetch->task != 0) {
            fetch->transport->cancel(fetch->task);
        }
    }
    // Setting the state directly tells no delegate; requests still held elsewhere see themselves
    // Cancelled.
    auto silence = [](const std::shared_ptr<ImageRequest>& r) { r->state_ = ImageRequest::State::Cancelled; };
    for (const auto& fetch : running_) {
        std::for_each(fetch->requests.begin(), fetch->requests.end(), silence);
    }
    for (const auto& fetch : waiting_) {
        std::for_each(fetch->requests.begin(), fetch->requests.end(), silence);
    }
    std::for_each(answering_.begin(), answering_.end(), silence);
}

int ImageLoader::maxDecodedSide() const
{
    if (maxDecodedSide_) {
        return *maxDecodedSide_;
    }
    const ScreenSize screen = Device::current().screenSize();
    // With no override, twice the longer screen side: a 390 by 844 screen gives 1688.
    return static_cast<int>(2 * std::max(screen.width, screen.height));
}

void ImageLoader::setMaxConcurrentLoads(int count)
{
    // Counts below 1 become 1, so the queue always moves; a raised count starts waiting fetches at
    // once.
    maxConcurrent_ = std::max(count, 1);
    startMore();
}

std::shared_ptr<ImageRequest> ImageLoader::load(std::string url, std::weak_ptr<ImageRequestDelegate> delegate,
    std::shared_ptr<Object> userInfo, ImageBox box)
{
    std::shared_ptr<ImageRequest> request(new ImageRequest(std::move(url)));
    request->delegate_ = std::move(delegate);
    request->userInfo_ = std::move(userInfo);
    request->box_ = box;
    submit(request);
    return request;
}

std::shared_ptr<ImageRequest> ImageLoader::load(std::string url, ImageRequest::Completion completion)
{
    return load(std::move(url), std::move(completion), ImageBox {});
}

std::shared_ptr<ImageRequest> ImageLoader::load(std::string url, ImageRequest::Completion completion, ImageBox box)
{
    std::shared_ptr<ImageRequest> request(new ImageRequest(std::move(url)));
    request->completion_ = std::move(completion);
    request->box_ = box;
    submit(request);
    return request;
}

ImageBox ImageLoader::boxFor(const ImageRequest& request) const
{
    return request.box().limits() ? request.box() : ImageBox::square(maxDecodedSide());
}

ImageBox ImageLoader::boxFor(const Fetch& fetch) const
{
    // The fetch decodes at the union of its requests' boxes: 100x300 and 200x50 give 200x300; one
    // unlimited box makes the whole fetch unlimited.
    ImageBox out;
    for (const auto& r : fetch.requests) {
        const ImageBox box = boxFor(*r);
        if (!box.limits()) {
            return {};
        }
        out.width = std::max(out.width, box.width);
        out.height = std::max(out.height, box.height);
    }
    return out;
}

void ImageLoader::submit(const std::shared_ptr<ImageRequest>& request)
{
    request->loader_ = weak_from_this();
    const std::string& url = request->url();
    // Memory and packaged pictures only: a disk copy is decoded off the loop.
    if (auto image = ImageCache::shared().imageForURL(url, false); image && (image->covers(boxFor(*request)) || ImageCache::isBundleURL(url))) {
        answerLater(request, [image = *image](ImageRequest& r) { r.finish(image, true); });
        return;
    }
    if (!isWebURL(url)) {
        answerLater(request, [](ImageRequest& r) { r.fail(ImageRequest::Failure::UnsupportedURL, 0, std::nullopt); });
        return;
    }
    // A running fetch takes the request along; its start notice is posted here, since the fetch's
    // own were posted in begin.
    for (const auto& fetch : running_) {
        if (fetch->url == url) {
            fetch->requests.push_back(request);
            request->state_ = ImageRequest::State::Loading;
            postStart(request);
            return;
        }
    }
    for (const auto& fetch : waiting_) {
        if (fetch->url == url) {
            fetch->requests.push_back(request);
            return;
        }
    }
    auto fetch = std::make_shared<Fetch>();
    fetch->url = url;
    fetch->requests.push_back(request);
    // A disk copy within the decoder's byte limit skips the download and the slot queue, going
    // straight to decoding.
    if (auto data = ImageCache::shared().dataForURL(url); data && data->size() <= limits_.maxBytes) {
        fetch->fromDisk = true;
        running_.push_back(fetch);
        request->state_ = ImageRequest::State::Loading;
        postStart(request);
        decodeFetched(fetch, std::move(*data));
        return;
    }
    waiting_.push_back(fetch);
    startMore();
}

void ImageLoader::answerLater(const std::shared_ptr<ImageRequest>& request, std::function<void(ImageRequest&)> answer)
{
    request->state_ = ImageRequest::State::Loading;
    // Kept in answering_ until the post runs, so cancelAll and detach can still reach it.
    answering_.push_back(request);
    std::weak_ptr<ImageLoader> weak = weak_from_this();
    RunLoop::main().post([weak, request, answer = std::move(answer)] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        eraseOne(self->answering_, request.get());
        if (request->isPending()) {
            answer(*request);
        }
    });
}

void ImageLoader::postStart(const std::shared_ptr<ImageRequest>& request)
{
    std::weak_ptr<ImageRequest> weak = request;
    // Weak, so a request released before the post runs gets no start notice.
    RunLoop::main().post([weak] {
        if (auto r = weak.lock()) {
            r->notifyStart();
        }
    });
}

void ImageLoader::startMore()
{
    // Disk fetches in running_ take slots too.
    while (static_cast<int>(running_.size()) < maxConcurrent_ && !waiting_.empty()) {
        auto fetch = waiting_.front();
        waiting_.pop_front();
        begin(fetch);
    }
}

void ImageLoader::begin(const std::shared_ptr<Fetch>& fetch)
{
    running_.push_back(fetch);
    for (const auto& r : fetch->requests) {
        r->state_ = ImageRequest::State::Loading;
        postStart(r);
    }
    // A transport set on the loader wins over the shared client's; keeping it on the fetch lets
    // cancel reach the same one.
    fetch->transport = transport_ ? transport_ : HttpClient::shared().transport();
    TransportRequest request;
    request.url = fetch->url;
    request.method = HttpMethod::Get;
    request.timeoutSeconds = timeout_;
    request.userAgent = HttpClient::userAgent();
    TransportHandlers handlers;
    std::weak_ptr<ImageLoader> weak = weak_from_this();
    handlers.done = [weak, fetch](TransportResult result) {
        if (auto self = weak.lock()) {
            self->fetchEnded(fetch, std::move(result));
        }
    };
    fetch->task = fetch->transport->start(std::move(request), std::move(handlers));
}

ImageLoader::Outcome ImageLoader::judge(TransportResult result) const
{
    using Failure = ImageRequest::Failure;
    Outcome out;
    if (!result.reply) {
        out.failure = Failure::Connection;
        out.error = std::move(result.error);
        return out;
    }
    out.status = result.reply->status();
    if (out.status < 200 || out.status > 299) {
        out.failure = Failure::Status;
        return out;
    }
    const std::size_t size = result.reply->body().size();
    // A maxContentLength_ of 0 means no separate cap; the decoder's maxBytes applies either way.
    if ((maxContentLength_ > 0 && size > maxContentLength_) || size > limits_.maxBytes) {
        out.failure = Failure::TooLarge;
        return out;
    }
    out.data = result.reply->body();
    return out;
}

void ImageLoader::fetchEnded(const std::shared_ptr<Fetch>& fetch, TransportResult result)
{
    // A fetch detached in the meantime is no longer in running_, so its late result is ignored.
    if (std::find(running_.begin(), running_.end(), fetch) == running_.end()) {
        return;
    }
    fetch->task = 0;
    Outcome outcome = judge(std::move(result));
    if (outcome.failure != ImageRequest::Failure::None) {
        finishFetch(fetch, std::move(outcome));
        return;
    }
    decodeFetched(fetch, std::move(outcome.data));
}

void ImageLoader::decodeFetched(const std::shared_ptr<Fetch>& fetch, Bytes data)
{
    std::weak_ptr<ImageLoader> weak = weak_from_this();
    // The callback keeps its own copy of the bytes so they can go to disk after decoding.
    fetch->decoding = decoder_->decode(data, limits_, boxFor(*fetch), [weak, fetch, data](std::optional<Image> image) mutable {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        fetch->decoding.reset();
        // A disk copy that fails to decode goes back to the front of the queue as a download; a
        // downloaded picture that fails ends as Undecodable.
        if (!image && fetch->fromDisk) {
            // A damaged disk copy goes; the picture is fetched again.
            ImageCache::shared().removeURL(fetch->url);
            fetch->fromDisk = false;
            std::erase(self->running_, fetch);
            self->waiting_.push_front(fetch);
            self->startMore();
            return;
        }
        Outcome outcome;
        outcome.image = std::move(image);
        outcome.data = std::move(data);
        if (!outcome.image) {
            outcome.failure = ImageRequest::Failure::Undecodable;
        }
        self->finishFetch(fetch, std::move(outcome));
    });
}

void ImageLoader::finishFetch(const std::shared_ptr<Fetch>& fetch, Outcome outcome)
{
    // Removed first, so startMore below can use the freed slot.
    std::erase(running_, fetch);
    if (outcome.image) {
        // A picture decoded for its asker's box is the asker's to keep; one
        // at the loader's size goes to memory, unless a sharper one is there.
        auto& cache = ImageCache::shared();
        // Memory is filled only when some request asked at the loader's own size, and only with
        // more bytes than the picture already kept.
        const bool ownSize = std::any_of(fetch->requests.begin(), fetch->requests.end(), [](const auto& r) { return !r->box().limits(); });
        if (auto kept = cache.imageForURL(fetch->url, false); ownSize && (!kept || kept->byteCount() < outcome.image->byteCount())) {
            cache.storeImage(*outcome.image, fetch->url);
        }
        if (!fetch->fromDisk) {
            ImageCache::shared().storeData(outcome.data, fetch->url);
        }
    } else {
        Log::debug("A picture could not be loaded: " + fetch->url);
    }
    // The next fetches start before anyone hears of this one, so a delegate
    // that asks for more finds the queue moving.
    startMore();
    // Moved out first so callbacks that detach or add requests cannot change the list being
    // walked; clear makes the moved-from vector surely empty.
    const auto requests = std::move(fetch->requests);
    fetch->requests.clear();
    for (const auto& r : requests) {
        if (outcome.image) {
            r->finish(*outcome.image, fetch->fromDisk);
        } else {
            r->fail(outcome.failure, outcome.status, outcome.error);
        }
    }
}

void ImageLoader::detach(const ImageRequest& request)
{
    eraseOne(answering_, &request);
    for (auto it = running_.begin(); it != running_.end(); ++it) {
        auto& fetch = **it;
        // A fetch left with no request is cancelled at its transfer and decoder and removed,
        // freeing a slot; a fetch still shared keeps running.
        eraseOne(fetch.requests, &request);
        if (fetch.requests.empty()) {
            if (fetch.transport && fetch.task != 0) {
                fetch.transport->cancel(fetch.task);
            }
            if (fetch.decoding) {
                decoder_->cancel(*fetch.decoding);
            }
            // erase invalidates the iterator, so the function returns right after.
            running_.erase(it);
            startMore();
            return;
        }
    }
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        eraseOne((*it)->requests, &request);
        if ((*it)->requests.empty()) {
            // A waiting fetch has no transfer to cancel and holds no slot.
            waiting_.erase(it);
            return;
        }
    }
}

void ImageLoader::cancelAll()
{
    // Collected first, since each cancel may detach its request and change these lists.
    std::vector<std::shared_ptr<ImageRequest>> all = answering_;
    for (const auto& fetch : running_) {
        all.insert(all.end(), fetch->requests.begin(), fetch->requests.end());
    }
    for (const auto& fetch : waiting_) {
        all.insert(all.end(), fetch->requests.begin(), fetch->requests.end());
    }
    for (const auto& r : all) {
        r->cancel();
    }
}

namespace {
    [[maybe_unused]] const bool kResetRegistered = SharedInstances::add(SharedInstances::Tier::Services, [] { ImageLoader::resetShared(); });
}

}
