#pragma once

#include "kit/net/FormFile.h"
#include "kit/net/HttpError.h"
#include "kit/net/HttpReply.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kit {

// A GET fetches a resource (a picture) and carries no form.
enum class HttpMethod { Post, Get };

// What one attempt of a form POST (or a plain GET) carries to a transport.
struct TransportRequest {
    std::string url;
    std::vector<FormField> fields;
    std::vector<FormFile> files;
    // Inactivity allowed before the attempt counts as timed out; 0 for none.
    double timeoutSeconds = 10.0;
    // The attempt's whole duration, however busy; 0 for no bound. A caller
    // that waits for the answer (a blocking send) sets it.
    double totalTimeoutSeconds = 0;
    std::string userAgent;
    HttpMethod method = HttpMethod::Post;
    // A POST goes on a connection of its own unless the sender says that it
    // only reads and carries no secret. The transfer library sends a request
    // again by itself when a reused connection dies before the reply begins,
    // so a post or a password on a reused connection could reach the server
    // twice; on a fresh connection it never does. A GET may always reuse one.
    bool mayReuseConnection = false;
};

// Exactly one of the two is set.
struct TransportResult {
    std::optional<HttpReply> reply;
    std::optional<HttpError> error;

    static TransportResult of(HttpReply reply) { return TransportResult { std::move(reply), std::nullopt }; }
    static TransportResult of(HttpError error) { return TransportResult { std::nullopt, std::move(error) }; }
};

struct TransportHandlers {
    // Bytes of the body sent so far, of the total.
    std::function<void(std::uint64_t sent, std::uint64_t total)> progress;
    std::function<void(TransportResult)> done;
};

// The seam under every form request: the real one speaks HTTP, a test
// double answers from a script.
class Transport {
public:
    using TaskId = std::uint64_t;

    virtual ~Transport() = default;

    // Starts one attempt. The handlers are called on the main loop, and never
    // after cancel(); `done` is called exactly once otherwise.
    virtual TaskId start(TransportRequest request, TransportHandlers handlers) = 0;
    virtual void cancel(TaskId task) = 0;
    // Drops every attempt without a call: the client is going away. A
    // running attempt keeps its request alive, so this also lets them go.
    virtual void cancelAll() { }
    // One attempt that blocks the calling thread until it ends; it does not
    // need the main loop to run.
    virtual TransportResult perform(const TransportRequest& request) = 0;
};

}
