#pragma once

#include "kit/image/Image.h"
#include "kit/image/ImageDecoder.h"
#include "kit/net/Transport.h"
#include "kit/ui/ImageRequest.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {

// The queue of picture fetches: plain GETs through the HTTP client's
// transport, a few at a time, one fetch for every request of the same URL.
// What the image cache holds in memory is answered without a fetch when it
// is as sharp as the request asks; a disk copy or a fetched picture is
// decoded on a worker thread, at most at the size the screen shows (a
// posted picture of many megapixels would stop the loop for a long while),
// and goes into the cache (memory and disk); one decoded at the size its
// request gives is that asker's to keep, and only its bytes go to disk.
// Every call reaches the requests' delegates later on the main loop, never
// inside load().
class ImageLoader : public std::enable_shared_from_this<ImageLoader> {
public:
    static constexpr std::size_t kDefaultMaxContentLength = 150'000;
    static constexpr int kDefaultMaxConcurrentLoads = 4;
    static constexpr double kDefaultTimeout = 20.0;

    static std::shared_ptr<ImageLoader> shared();
    // Cancels the shared loader's fetches silently (tests).
    static void resetShared();
    static std::shared_ptr<ImageLoader> create();
    ~ImageLoader();
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    std::shared_ptr<ImageRequest> load(std::string url, std::weak_ptr<ImageRequestDelegate> delegate,
        std::shared_ptr<Object> userInfo = nullptr, ImageBox box = {});
    std::shared_ptr<ImageRequest> load(std::string url, ImageRequest::Completion completion);
    // Decoded within `box` (the size its asker shows it at), not the loader's.
    std::shared_ptr<ImageRequest> load(std::string url, ImageRequest::Completion completion, ImageBox box);
    // Cancels every request, each delegate hearing of its own.
    void cancelAll();

    // Pictures larger than this fail; 0 lifts the limit (the start-up does),
    // leaving only the caps.
    std::size_t maxContentLength() const { return maxContentLength_; }
    void setMaxContentLength(std::size_t bytes) { maxContentLength_ = bytes; }
    // Caps on the bytes of a picture and on its decoded pixels; they hold
    // whatever the maximum content length says.
    const ImageLimits& limits() const { return limits_; }
    void setLimits(ImageLimits limits) { limits_ = limits; }
    // The longer side of a decoded picture at most, in pixels; 0 for the
    // stored size. Twice the screen's longer side unless set.
    int maxDecodedSide() const;
    void setMaxDecodedSide(int pixels) { maxDecodedSide_ = pixels; }
    int maxConcurrentLoads() const { return maxConcurrent_; }
    void setMaxConcurrentLoads(int count);
    double timeout() const { return timeout_; }
    void setTimeout(double seconds) { timeout_ = seconds; }
    // Its workers, which other work on pictures may share.
    const std::shared_ptr<ImageDecoder>& decoder() const { return decoder_; }
    // The HTTP client's transport unless one is set here.
    void setTransport(std::shared_ptr<Transport> transport) { transport_ = std::move(transport); }

    // Fetches running, and waiting for a place.
    std::size_t loadingCount() const { return running_.size(); }
    std::size_t waitingCount() const { return waiting_.size(); }

private:
    friend class ImageRequest;
    struct Fetch {
        std::string url;
        std::vector<std::shared_ptr<ImageRequest>> requests;
        std::shared_ptr<Transport> transport;
        Transport::TaskId task = 0;
        // Set while its bytes are being decoded.
        std::optional<ImageDecoder::Job> decoding;
        bool fromDisk = false;
    };
    struct Outcome;

    ImageLoader();
    void submit(const std::shared_ptr<ImageRequest>& request);
    ImageBox boxFor(const ImageRequest& request) const;
    // The room a fetch's picture is decoded for: the largest its requests ask.
    ImageBox boxFor(const Fetch& fetch) const;
    void answerLater(const std::shared_ptr<ImageRequest>& request, std::function<void(ImageRequest&)> answer);
    void postStart(const std::shared_ptr<ImageRequest>& request);
    void startMore();
    void begin(const std::shared_ptr<Fetch>& fetch);
    void fetchEnded(const std::shared_ptr<Fetch>& fetch, TransportResult result);
    Outcome judge(TransportResult result) const;
    void decodeFetched(const std::shared_ptr<Fetch>& fetch, Bytes data);
    void finishFetch(const std::shared_ptr<Fetch>& fetch, Outcome outcome);
    // A request cancelled itself: it leaves its fetch, which stops when no
    // request is left.
    void detach(const ImageRequest& request);

    std::shared_ptr<ImageDecoder> decoder_ = ImageDecoder::create();
    std::optional<int> maxDecodedSide_;
    std::size_t maxContentLength_ = kDefaultMaxContentLength;
    ImageLimits limits_ { 16u * 1024u * 1024u, 40'000'000u };
    int maxConcurrent_ = kDefaultMaxConcurrentLoads;
    double timeout_ = kDefaultTimeout;
    std::shared_ptr<Transport> transport_;
    std::deque<std::shared_ptr<Fetch>> waiting_;
    std::vector<std::shared_ptr<Fetch>> running_;
    // Requests answered without a fetch, until their answer is delivered.
    std::vector<std::shared_ptr<ImageRequest>> answering_;
};

}
