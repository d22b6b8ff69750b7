/*
 * Runs work on worker threads started on first use and delivers each result on the main loop.
 * submit records the completion by job number in a loop-only map and queues the task with a
 * promise for the main loop's inbox. serve pops tasks under the queue's mutex, runs them and posts
 * finish back through that promise. finish calls a completion only while its job is still in the
 * map, which is how cancel and stop suppress results that arrive later.
 */
#include "kit/image/ImageDecoder.h"

#include <algorithm>

namespace kit {

std::shared_ptr<ImageDecoder> ImageDecoder::create(int threads)
{
    return std::shared_ptr<ImageDecoder>(new ImageDecoder(threads));
}

ImageDecoder::ImageDecoder(int threads)
    : threads_(std::max(threads, 1))
{
}

ImageDecoder::~ImageDecoder()
{
    stop();
}

void ImageDecoder::stop()
{
    {
        std::lock_guard lock(queue_->mutex);
        queue_->stopping = true;
        queue_->work.clear();
    }
    queue_->ready.notify_all();
    // A decode under way ends first; what waits is dropped with its promise.
    for (auto& worker : workers_) {
        worker.join();
    }
    workers_.clear();
    completions_.clear();
}

ImageDecoder::Job ImageDecoder::decode(Bytes bytes, ImageLimits limits, int maxSide, Completion completion)
{
    return decode(std::move(bytes), limits, ImageBox::square(maxSide), std::move(completion));
}

ImageDecoder::Job ImageDecoder::decode(Bytes bytes, ImageLimits limits, ImageBox box, Completion completion)
{
    return perform<std::optional<Image>>([bytes = std::move(bytes), limits, box] { return Image::decode(bytes, limits, box); },
        std::move(completion));
}

ImageDecoder::Job ImageDecoder::submit(std::function<std::any()> task, std::function<void(std::any)> completion)
{
    if (queue_->stopping) {
        // After stop a job number is still handed out, but nothing is queued or recorded, so its
        // completion never runs.
        return nextJob_++;
    }
    // Started with the first picture, so that a program that shows none
    // keeps no threads.
    if (workers_.empty()) {
        // The image library too, here on the loop, where a failure is logged.
        Image::startLibrary();
        for (int i = 0; i < threads_; ++i) {
            // Workers hold the queue by shared pointer and the decoder only weakly, so they never
            // keep the decoder alive.
            workers_.emplace_back(serve, queue_, weak_from_this());
        }
    }
    const Job job = nextJob_++;
    completions_.emplace(job, std::move(completion));
    {
        std::lock_guard lock(queue_->mutex);
        queue_->work.push_back(Work { job, std::move(task), LoopInbox::promise(RunLoop::main().inbox()) });
    }
    queue_->ready.notify_one();
    return job;
}

void ImageDecoder::cancel(Job job)
{
    completions_.erase(job);
}

void ImageDecoder::serve(std::shared_ptr<Queue> queue, std::weak_ptr<ImageDecoder> owner)
{
    for (;;) {
        Work work;
        {
            std::unique_lock lock(queue->mutex);
            queue->ready.wait(lock, [&] { return queue->stopping || !queue->work.empty(); });
            if (queue->stopping) {
                return;
            }
            work = std::move(queue->work.front());
            queue->work.pop_front();
        }
        std::any result = work.task();
        // The task's captures go here, on the worker, not on the loop.
        work.task = nullptr;
        // The posted closure holds the owner weakly; if the decoder is gone when the closure runs
        // on the loop, the result is dropped.
        work.promise.post([owner, job = work.job, result = std::move(result)]() mutable {
            if (auto self = owner.lock()) {
                self->finish(job, std::move(result));
            }
        });
    }
}

void ImageDecoder::finish(Job job, std::any result)
{
    auto it = completions_.find(job);
    if (it == completions_.end()) {
        return;
    }
    // The entry is removed before the call, so a completion that submits or cancels jobs does not
    // meet its own entry.
    auto completion = std::move(it->second);
    completions_.erase(it);
    completion(std::move(result));
}

}
