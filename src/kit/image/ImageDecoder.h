#pragma once

#include "kit/base/RunLoop.h"
#include "kit/image/Image.h"

#include <any>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kit {

// Decodes pictures on worker threads, so that a large one never stops the
// main loop, and hands each result back on the loop. The workers do pure
// work only: they see the bytes and the caps, never an object of the loop.
// Other work on pictures (scaling one for the screen) shares the workers.
class ImageDecoder : public std::enable_shared_from_this<ImageDecoder> {
public:
    using Completion = std::function<void(std::optional<Image>)>;
    using Job = std::uint64_t;

    static std::shared_ptr<ImageDecoder> create(int threads = 2);
    // Stops the workers; the completions still waiting are never called.
    ~ImageDecoder();
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;

    // Image::decode(bytes, limits, maxSide) on a worker. The completion runs
    // later on the main loop, never inside this call and never after
    // cancel() or the decoder's end.
    Job decode(Bytes bytes, ImageLimits limits, int maxSide, Completion completion);
    // The same within a box (Image::decode).
    Job decode(Bytes bytes, ImageLimits limits, ImageBox box, Completion completion);
    // `work()` on a worker, then `completion` with its result on the loop,
    // as for decode(). The work must be pure: it owns what it captured and
    // touches no object of the loop.
    template<class Result>
    Job perform(std::function<Result()> work, std::function<void(Result)> completion)
    {
        return submit([work = std::move(work)]() -> std::any { return work(); },
            [completion = std::move(completion)](std::any result) { completion(std::any_cast<Result>(std::move(result))); });
    }
    void cancel(Job job);
    // Ends the workers for good once the work under way is done, as the
    // program ends: what waits is dropped, later work is never done, and no
    // worker outlives what the pictures' library needs.
    void stop();
    // Decodes handed out whose completion has not run.
    std::size_t pendingCount() const { return completions_.size(); }

private:
    struct Work {
        Job job;
        std::function<std::any()> task;
        LoopInbox::Promise promise;
    };
    // What the workers share with the loop's thread.
    struct Queue {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<Work> work;
        bool stopping = false;
    };

    explicit ImageDecoder(int threads);
    Job submit(std::function<std::any()> task, std::function<void(std::any)> completion);
    static void serve(std::shared_ptr<Queue> queue, std::weak_ptr<ImageDecoder> owner);
    void finish(Job job, std::any result);

    std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
    std::vector<std::thread> workers_;
    int threads_;
    // Main loop only.
    std::map<Job, std::function<void(std::any)>> completions_;
    Job nextJob_ = 1;
};

}
