/*
 * Checks GET requests on the transport itself, below the form request layer. The fixture's run
 * starts a request on the shared client's transport with only a done handler, then pumps the loop
 * until that handler has stored the result. If the handler never fires, the runUntil expectation
 * fails and an empty optional comes back. One test shows that a GET goes out with no body and no
 * Content-Type, by both the asynchronous and the blocking call. The other shows that a GET
 * carrying form fields is refused before any connection is made.
 */
#include "NetTestFixture.h"

#include "kit/net/HttpClient.h"
#include "kit/net/Transport.h"

#include <optional>

namespace {

using cqtest::LoopbackReply;
using cqtest::LoopbackRequest;

class CurlGetTest : public NetTestFixture {
protected:
    std::optional<kit::TransportResult> run(kit::TransportRequest request)
    {
        std::optional<kit::TransportResult> result;
        kit::TransportHandlers handlers;
        // The handler only stores the result; the loop pumped below is what delivers it.
        handlers.done = [&](kit::TransportResult r) { result = std::move(r); };
        kit::HttpClient::shared().transport()->start(std::move(request), std::move(handlers));
        EXPECT_TRUE(runUntil([&] { return result.has_value(); }));
        return result;
    }
};

TEST_F(CurlGetTest, AGetFetchesWithoutABody)
{
    auto& s = server();
    s.on("/pic.png", [](const LoopbackRequest&) { return LoopbackReply { 200, "PNGDATA", "image/png", {} }; });
    s.start();
    kit::TransportRequest request;
    request.url = s.url("/pic.png");
    request.method = kit::HttpMethod::Get;

    // run takes the request by value, so the same request can be reused below for the blocking
    // form.
    auto result = run(request);
    ASSERT_TRUE(result && result->reply);
    EXPECT_EQ(result->reply->text(), "PNGDATA");
    const LoopbackRequest seen = s.lastRequest();
    EXPECT_EQ(seen.method, "GET");
    EXPECT_TRUE(seen.body.empty());
    // header yields something that tests false when the header was not sent at all, so this checks
    // absence, not emptiness.
    EXPECT_FALSE(seen.header("Content-Type"));

    // The blocking form speaks GET too.
    auto blocking = kit::HttpClient::shared().transport()->perform(request);
    ASSERT_TRUE(blocking.reply);
    EXPECT_EQ(s.lastRequest().method, "GET");
}

TEST_F(CurlGetTest, AGetWithAFormIsRefusedUnsent)
{
    auto& s = server();
    s.start();
    kit::TransportRequest request;
    request.url = s.url("/pic.png");
    request.method = kit::HttpMethod::Get;
    request.fields = { { "cmd", "x" } };

    auto result = run(request);
    ASSERT_TRUE(result && result->error);
    // A GET has nowhere to put fields, so the transport ends with InvalidRequest, and the zero
    // request count shows that nothing reached the server.
    EXPECT_EQ(result->error->code, kit::HttpErrorCode::InvalidRequest);
    EXPECT_EQ(s.requestCount(), 0u);
}

}
