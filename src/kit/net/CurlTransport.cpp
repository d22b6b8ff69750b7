/*
 * Runs form requests through one curl multi handle driven by the main run loop, and offers a
 * blocking perform for callers that must wait. start builds a CurlTransfer, adds its handle to the
 * multi and arms an idle timer. The loop polls the sockets libcurl reports through onSocket and
 * onTimer, dispatch feeds the events back, and readMessages hands each finished handle to
 * afterPass. afterPass ends the task, sends it again with known credentials, or asks the
 * CredentialStore, after which credentialAnswered puts the handle back. Results reach the caller
 * through a callback that finish posts, and the transport stays a loop source only while some task
 * is in the multi.
 */
#include "kit/net/CurlTransport.h"

#include "kit/net/CredentialStore.h"
#include "kit/net/CurlShare.h"
#include "kit/net/CurlTransfer.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

    // A server that keeps refusing what the user types is not asked forever.
    constexpr int kMaxAuthAttempts = 3;

    // Transfers started on the loop measure idleness with the main loop's clock, the same clock
    // armTimeout schedules on.
    double mainLoopNow()
    {
        return RunLoop::main().now();
    }

}

CurlTransport::CurlTransport(std::shared_ptr<CurlShare> share, std::shared_ptr<CredentialStore> credentials)
    : share_(std::move(share))
    , credentials_(std::move(credentials))
    , multi_(curl_multi_init())
{
    // libcurl reports here which sockets to watch and when it next needs a call; the run loop does
    // the waiting.
    curl_multi_setopt(multi_.get(), CURLMOPT_SOCKETFUNCTION, &CurlTransport::onSocket);
    curl_multi_setopt(multi_.get(), CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_.get(), CURLMOPT_TIMERFUNCTION, &CurlTransport::onTimer);
    curl_multi_setopt(multi_.get(), CURLMOPT_TIMERDATA, this);
}

CurlTransport::~CurlTransport()
{
    // Every task is dropped without its done handler being called.
    cancelAll();
}

void CurlTransport::cancelAll()
{
    // Moved out first: the handlers may hold the last reference to a
    // request, whose destruction must not find the map half cleared.
    auto tasks = std::move(tasks_);
    tasks_.clear();
    for (auto& [id, task] : tasks) {
        task.timeout.cancel();
        if (task.inMulti) {
            curl_multi_remove_handle(multi_.get(), task.transfer->handle());
        }
    }
    tasks.clear();
    // Only the current main loop is told to drop the source; a loop that has been replaced is just
    // forgotten.
    if (loop_ && loop_ == &RunLoop::main()) {
        loop_->removeSource(this);
    }
    loop_ = nullptr;
}

std::unique_ptr<CurlTransfer> CurlTransport::makeTransfer(const TransportRequest& request, std::function<double()> now,
    std::optional<HttpError>& error) const
{
    // The transfer is returned even on error, so start can keep it in its task until the error is
    // delivered.
    auto transfer = std::make_unique<CurlTransfer>(request, *share_, std::move(now));
    error = transfer->prepare();
    if (!error) {
        // Credentials already known for the URL's space go with the first pass, which saves a 401
        // round trip.
        if (auto entry = credentials_->forRequest(request.url)) {
            transfer->useCredential(*entry);
        }
    }
    return transfer;
}

Transport::TaskId CurlTransport::start(TransportRequest request, TransportHandlers handlers)
{
    // Ids go up by one and are not handed out again, so a late callback for an old id finds no
    // task.
    const TaskId id = nextId_++;
    std::optional<HttpError> error;
    auto transfer = makeTransfer(request, &mainLoopNow, error);
    Task& task = tasks_[id];
    task.handlers = std::move(handlers);
    // A request that cannot be made still gets a task, so its error reaches done through finish
    // like any other result and never from inside start.
    if (error) {
        task.transfer = std::move(transfer);
        finish(id, TransportResult::of(*error));
        return id;
    }
    std::weak_ptr<CurlTransport> weak = weak_from_this();
    // libcurl calls this during socket actions, so the handler is posted to the loop rather than
    // called here; the weak pointer skips it if the transport is gone.
    transfer->onUploadProgress = [weak, id](std::uint64_t sent, std::uint64_t total) {
        // Inside libcurl's callback: the caller hears of it from the loop.
        RunLoop::main().post([weak, id, sent, total] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            auto it = self->tasks_.find(id);
            if (it != self->tasks_.end() && it->second.handlers.progress) {
                it->second.handlers.progress(sent, total);
            }
        });
    };
    transfer->taskId = id;
    task.transfer = std::move(transfer);
    // Nothing moves until the loop polls, and updateRegistration below adds the transport as a
    // source.
    curl_multi_add_handle(multi_.get(), task.transfer->handle());
    task.inMulti = true;
    // The timer measures idleness, not total time; checkTimeout sets it again for whatever
    // remains.
    armTimeout(id, task.transfer->request().timeoutSeconds);
    updateRegistration();
    return id;
}

void CurlTransport::cancel(TaskId id)
{
    auto it = tasks_.find(id);
    if (it == tasks_.end()) {
        return;
    }
    it->second.timeout.cancel();
    if (it->second.inMulti) {
        curl_multi_remove_handle(multi_.get(), it->second.transfer->handle());
    }
    // The task is erased at once, so a result that finish has already posted finds no task and
    // done is never called.
    tasks_.erase(it);
    updateRegistration();
}

void CurlTransport::finish(TaskId id, TransportResult result)
{
    auto it = tasks_.find(id);
    if (it == tasks_.end()) {
        return;
    }
    Task& task = it->second;
    // The timer is stopped and the handle leaves the multi first, so a late timer or socket event
    // cannot reach a transfer that is about to be freed.
    task.timeout.cancel();
    if (task.inMulti) {
        curl_multi_remove_handle(multi_.get(), task.transfer->handle());
        task.inMulti = false;
    }
    // The transfer's handle goes now; the task stays until its result is
    // delivered, so that cancel() can still silence it.
    task.transfer.reset();
    std::weak_ptr<CurlTransport> weak = weak_from_this();
    RunLoop::main().post([weak, id, result = std::move(result)]() mutable {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        auto found = self->tasks_.find(id);
        if (found == self->tasks_.end()) {
            return;
        }
        // done is moved out and the task erased before the call, so a handler that starts or
        // cancels tasks sees an up-to-date map.
        auto done = std::move(found->second.handlers.done);
        self->tasks_.erase(found);
        self->updateRegistration();
        if (done) {
            done(std::move(result));
        }
    });
}

CurlTransport::Next CurlTransport::afterPass(CurlTransfer& transfer, CURLcode code) const
{
    TransportResult result = transfer.result(code);
    // A transport error ends the task; only a reply can lead on to authentication.
    if (!result.reply) {
        return Next { false, std::move(result), std::nullopt };
    }
    const auto& used = transfer.credentialInUse();
    if (result.reply->status() == 401) {
        auto challenge = AuthChallenge::fromReply(result.reply->url(), result.reply->headerValues("WWW-Authenticate"));
        // A 401 without a readable challenge is handed back as an ordinary reply.
        if (!challenge) {
            return Next { false, std::move(result), std::nullopt };
        }
        // authAttempts counts each answer tried on this transfer, so once three have been tried
        // the next 401 fails instead of asking again.
        if (transfer.authAttempts >= kMaxAuthAttempts) {
            return Next { false, TransportResult::of(HttpError::authentication(challenge->realm)), std::nullopt };
        }
        // The provider learns how many answers this transfer has already had refused.
        challenge->previousFailureCount = transfer.authAttempts;
        std::optional<Credential> credential;
        if (used && used->space.sameSpace(*challenge)) {
            // The server refused what it was given: never offer it again.
            credentials_->forget(*challenge);
        } else {
            credential = credentials_->find(*challenge);
        }
        if (!credential) {
            // No credential is known, so the caller asks the provider and waits, with no result
            // yet.
            return Next { false, {}, std::move(challenge) };
        }
        useAnswer(transfer, *challenge, *credential);
        // A remembered credential is tried at once on the same handle.
        return Next { true, {}, std::nullopt };
    }
    if (used) {
        // Any reply other than 401 after credentials were sent means they were accepted, so they
        // are stored, and a shorter path widens the space.
        credentials_->remember(used->space, used->credential);
    }
    return Next { false, std::move(result), std::nullopt };
}

void CurlTransport::useAnswer(CurlTransfer& transfer, const AuthChallenge& challenge, const Credential& credential)
{
    ++transfer.authAttempts;
    transfer.useCredential(CredentialStore::Entry { challenge, credential });
}

void CurlTransport::waitForCredential(TaskId id, const AuthChallenge& challenge)
{
    auto it = tasks_.find(id);
    if (it == tasks_.end()) {
        return;
    }
    // The user may take their time over a prompt.
    it->second.timeout.cancel();
    std::weak_ptr<CurlTransport> weak = weak_from_this();
    // The answer may come later; the weak pointer and the task checks in credentialAnswered cover
    // a transport or task that is gone by then.
    credentials_->ask(challenge, [weak, id, challenge](std::optional<Credential> credential) {
        if (auto self = weak.lock()) {
            self->credentialAnswered(id, challenge, std::move(credential));
        }
    });
}

void CurlTransport::credentialAnswered(TaskId id, const AuthChallenge& challenge, std::optional<Credential> credential)
{
    auto it = tasks_.find(id);
    // Cancelled meanwhile, or answered already.
    if (it == tasks_.end() || !it->second.transfer || it->second.inMulti) {
        return;
    }
    if (!credential) {
        // Giving up ends the task with an authentication error that names the realm.
        finish(id, TransportResult::of(HttpError::authentication(challenge.realm)));
        return;
    }
    Task& task = it->second;
    // Kept at once, so that a request challenged after the answer uses it
    // rather than asking again; refused, it is forgotten at its next 401.
    credentials_->remember(challenge, *credential);
    useAnswer(*task.transfer, challenge, *credential);
    curl_multi_add_handle(multi_.get(), task.transfer->handle());
    task.inMulti = true;
    // The idle limit starts again in full from the answer.
    armTimeout(id, task.transfer->request().timeoutSeconds);
    updateRegistration();
}

void CurlTransport::readMessages()
{
    int left = 0;
    // Only completion messages matter; any other kind is skipped.
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        const CurlTransfer* owner = CurlTransfer::of(easy);
        auto it = owner ? tasks_.find(owner->taskId) : tasks_.end();
        // A handle that maps to no live task, or to a task that holds a different transfer, is
        // only taken off the multi.
        if (it == tasks_.end() || it->second.transfer.get() != owner) {
            curl_multi_remove_handle(multi_.get(), easy);
            continue;
        }
        const TaskId id = it->first;
        Task& task = it->second;
        // The handle leaves the multi before afterPass, because libcurl restarts a finished easy
        // handle only when it is added again.
        curl_multi_remove_handle(multi_.get(), easy);
        task.inMulti = false;
        Next next = afterPass(*task.transfer, code);
        if (next.ask) {
            waitForCredential(id, *next.ask);
            continue;
        }
        if (next.sendAgain) {
            // Adding the same handle back starts a fresh pass with the options that useCredential
            // has just set.
            curl_multi_add_handle(multi_.get(), easy);
            task.inMulti = true;
            armTimeout(id, task.transfer->request().timeoutSeconds);
            continue;
        }
        finish(id, std::move(next.result));
    }
}

void CurlTransport::armTimeout(TaskId id, double after)
{
    auto it = tasks_.find(id);
    // A finished task, or a request with no idle limit, gets no timer.
    if (it == tasks_.end() || !it->second.transfer || it->second.transfer->request().timeoutSeconds <= 0) {
        // No limit was asked for.
        return;
    }
    std::weak_ptr<CurlTransport> weak = weak_from_this();
    it->second.timeout = RunLoop::main().after(after, [weak, id] {
        if (auto self = weak.lock()) {
            self->checkTimeout(id);
        }
    });
}

void CurlTransport::checkTimeout(TaskId id)
{
    auto it = tasks_.find(id);
    if (it == tasks_.end() || !it->second.transfer) {
        return;
    }
    CurlTransfer& transfer = *it->second.transfer;
    const double limit = transfer.request().timeoutSeconds;
    const double idle = mainLoopNow() - transfer.lastActivity();
    // The small margin lets a timer that fires exactly on time count as expired despite rounding:
    // with a 30 s limit, 29.9999999999 s of idleness still ends the task.
    if (idle + 1e-9 >= limit) {
        finish(id, TransportResult::of(HttpError::timedOut(transfer.requestSent())));
        return;
    }
    // Activity since the timer was armed pushes the deadline out: with a 30 s limit and 12 s idle,
    // the next check comes in 18 s.
    armTimeout(id, limit - idle);
}

void CurlTransport::updateRegistration()
{
    // The transport is a loop source only while a handle is in the multi; a task waiting for a
    // prompt or for a posted result needs no polling.
    const bool busy = std::any_of(tasks_.begin(), tasks_.end(), [](const auto& e) { return e.second.inMulti; });
    RunLoop& loop = RunLoop::main();
    if (busy) {
        if (loop_ != &loop) {
            // A loop that is no longer the main one was replaced (tests).
            loop_ = &loop;
            loop.addSource(this);
        }
    } else if (loop_) {
        if (loop_ == &loop) {
            loop.removeSource(this);
        }
        loop_ = nullptr;
    }
}

void CurlTransport::collect(std::vector<pollfd>& fds, double& timeoutSeconds)
{
    for (const auto& [socket, what] : sockets_) {
        short events = 0;
        if (what == CURL_POLL_IN || what == CURL_POLL_INOUT) {
            events |= POLLIN;
        }
        if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT) {
            events |= POLLOUT;
        }
        fds.push_back(pollfd { socket, events, 0 });
    }
    // The loop's wait is cut to libcurl's own deadline, never below zero, so curl's timers fire
    // even when no socket is ready.
    if (curlDeadline_) {
        auto remaining = std::chrono::duration<double>(*curlDeadline_ - std::chrono::steady_clock::now()).count();
        timeoutSeconds = std::min(timeoutSeconds, std::max(remaining, 0.0));
    }
}

void CurlTransport::dispatch(std::span<const pollfd> fds)
{
    // Keeps this transport alive while callbacks of its requests run.
    auto keep = weak_from_this().lock();
    int running = 0;
    for (const auto& fd : fds) {
        if (fd.revents == 0) {
            continue;
        }
        int mask = 0;
        // A hang-up is passed on as readable so that libcurl reads the end of the stream and sees
        // the close.
        if (fd.revents & (POLLIN | POLLHUP)) {
            mask |= CURL_CSELECT_IN;
        }
        if (fd.revents & POLLOUT) {
            mask |= CURL_CSELECT_OUT;
        }
        if (fd.revents & (POLLERR | POLLNVAL)) {
            mask |= CURL_CSELECT_ERR;
        }
        curl_multi_socket_action(multi_.get(), fd.fd, mask, &running);
    }
    // The deadline is cleared before the call, because onTimer may set a new one during it.
    if (curlDeadline_ && std::chrono::steady_clock::now() >= *curlDeadline_) {
        curlDeadline_.reset();
        curl_multi_socket_action(multi_.get(), CURL_SOCKET_TIMEOUT, 0, &running);
    }
    // Finished transfers are collected after every round, and the source registration then follows
    // the new set of tasks.
    readMessages();
    updateRegistration();
}

int CurlTransport::onSocket(CURL*, curl_socket_t socket, int what, void* self, void*)
{
    auto* transport = static_cast<CurlTransport*>(self);
    if (what == CURL_POLL_REMOVE) {
        transport->sockets_.erase(socket);
    } else {
        // Each socket keeps only the interest libcurl stated last; collect turns it into poll
        // flags.
        transport->sockets_[socket] = what;
    }
    return 0;
}

int CurlTransport::onTimer(CURLM*, long timeoutMs, void* self)
{
    auto* transport = static_cast<CurlTransport*>(self);
    // A negative value from libcurl means it wants no timer.
    if (timeoutMs < 0) {
        transport->curlDeadline_.reset();
    } else {
        transport->curlDeadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    }
    return 0;
}

TransportResult CurlTransport::perform(const TransportRequest& request)
{
    // A blocking send measures inactivity in real time: nothing else moves
    // a clock while the caller waits.
    auto clock = std::make_shared<SystemClock>();
    std::optional<HttpError> error;
    auto transfer = makeTransfer(request, [clock] { return clock->now(); }, error);
    if (error) {
        return TransportResult::of(*error);
    }
    // A private multi handle keeps this blocking send apart from the loop's tasks, while the
    // transfer still shares cookies and connections through the share.
    CurlMultiHandle multi(curl_multi_init());
    CURL* easy = transfer->handle();
    for (;;) {
        // Every pass, including one after a credential, restarts the idle clock.
        transfer->touch();
        curl_multi_add_handle(multi.get(), easy);
        CURLcode code = CURLE_OK;
        bool done = false;
        while (!done) {
            int running = 0;
            // curl_multi_perform does whatever work it can without blocking, and the finished
            // results are read right after.
            curl_multi_perform(multi.get(), &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
                if (message->msg == CURLMSG_DONE) {
                    code = message->data.result;
                    done = true;
                }
            }
            if (done) {
                break;
            }
            const double idle = clock->now() - transfer->lastActivity();
            if (request.timeoutSeconds > 0 && idle >= request.timeoutSeconds) {
                curl_multi_remove_handle(multi.get(), easy);
                return TransportResult::of(HttpError::timedOut(transfer->requestSent()));
            }
            // The wait is at least 1 ms and at most 200 ms: with a 5 s limit and 4.9991 s idle,
            // ceil(0.9) gives 1 ms.
            int waitMs = request.timeoutSeconds > 0 ? static_cast<int>(std::ceil((request.timeoutSeconds - idle) * 1000.0)) : 200;
            curl_multi_poll(multi.get(), nullptr, 0, std::clamp(waitMs, 1, 200), nullptr);
        }
        curl_multi_remove_handle(multi.get(), easy);
        Next next = afterPass(*transfer, code);
        if (next.ask) {
            // A blocking send cannot wait for a prompt: only an answer given
            // at once is used.
            // Shared: a late answer must find something alive to write to.
            auto answer = std::make_shared<std::optional<std::optional<Credential>>>();
            credentials_->ask(*next.ask, [answer](std::optional<Credential> credential) { *answer = std::move(credential); });
            // Unset means the provider did not answer at once, and an empty answer means it gave
            // up; either one fails the request.
            if (!*answer || !**answer) {
                return TransportResult::of(HttpError::authentication(next.ask->realm));
            }
            useAnswer(*transfer, *next.ask, ***answer);
            continue;
        }
        if (!next.sendAgain) {
            // A final reply or error ends the loop; sendAgain instead runs the same handle again
            // with a stored credential.
            return std::move(next.result);
        }
    }
}

}
