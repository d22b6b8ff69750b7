/*
 * Drives real exchanges through the curl-based transport against loopback servers. One is a
 * scripted HTTP or HTTPS server that parses requests; the other is a raw TCP server that captures
 * bytes, stalls, trickles or drops the connection. Each request is a FormRequest whose delegate
 * records finished, failed and progress events. send starts a request and pumps the run loop until
 * one more end is recorded, so several sends can share one delegate. The tests pin down the exact
 * body bytes, reply decoding, cookies, redirects, time-outs and retries, failure kinds and whether
 * the request was sent, authentication, progress, cancellation and blocking sends.
 */
#include "NetTestFixture.h"
#include "RecordingDelegate.h"

#include "kit/base/Bundle.h"
#include "kit/net/CookieJar.h"
#include "kit/net/CurlTransport.h"
#include "kit/net/FormRequest.h"

#include <filesystem>
#include <fstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using cqtest::LoopbackReply;
using cqtest::LoopbackRequest;
using cqtest::LoopbackServer;
using cqtest::RawTcpServer;

class CurlTransportTest : public NetTestFixture {
protected:
    // Fields are added with addPostValue, so repeated keys stay in the given order; the fixture's
    // single delegate is attached to every request.
    std::shared_ptr<kit::FormRequest> request(const std::string& url, std::vector<kit::FormField> fields = {})
    {
        auto r = kit::FormRequest::create(url);
        for (auto& [k, v] : fields) {
            r->addPostValue(k, v);
        }
        r->setDelegate(delegate);
        return r;
    }

    // Sends and runs the loop until the delegate hears of the end.
    void send(const std::shared_ptr<kit::FormRequest>& r)
    {
        // Counting the ends recorded before the start lets the wait stop on this request's end,
        // even when earlier sends have already recorded some.
        const auto before = delegate->finished.size() + delegate->failed.size();
        r->startAsynchronous();
        ASSERT_TRUE(runUntil([&] { return delegate->finished.size() + delegate->failed.size() > before; }));
    }

    static std::pair<std::string, std::string> split(const std::string& raw)
    {
        // Splits a captured request at the blank line. The head keeps the CRLF of its last header
        // line, so a search for CRLF, header, CRLF matches the last header too. The body starts
        // after the four separator bytes.
        auto end = raw.find("\r\n\r\n");
        return { raw.substr(0, end + 2), raw.substr(end + 4) };
    }

    // Returns a loopback port with nothing listening on it, for refused connections.
    static int closedPort()
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // The zero-filled port asks the kernel to pick a free one, which getsockname reads back;
        // closing the socket leaves that port with no listener, so connecting to it is refused.
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(CurlTransportTest, UrlEncodedRequestGoesOutByteForByteWithAFieldSetTwiceOnceAtTheEnd)
{
    // These device fields feed the User-Agent, whose parenthesised tail is checked below.
    kit::Device::current().model = "iPhone";
    kit::Device::current().systemName = "Linux";
    kit::Device::current().systemVersion = "6.1";
    kit::Device::current().localeIdentifier = "en_GB";
    auto& capture = rawServer(RawTcpServer::Mode::Capture);
    auto r = request(capture.url("http", "/colloquo/request.php"));
    r->setPostValue("cmd", "get_thread");
    r->setPostValue("page", "1");
    r->setPostValue("title", "a b&c=d/\xC3\xA9~");
    // Setting page again drops its earlier place and appends it, so title moves up to second and
    // the body ends with page=2.
    r->setPostValue("page", "2");
    send(r);

    ASSERT_EQ(capture.captured().size(), 1u);
    auto [head, body] = split(capture.captured()[0]);
    // Only letters, digits and the marks - . _ pass unescaped; space becomes %20, and each byte of
    // the multi-byte text is escaped on its own.
    EXPECT_EQ(body, "cmd=get_thread&title=a%20b%26c%3Dd%2F%C3%A9%7E&page=2");
    EXPECT_EQ(head.rfind("POST /colloquo/request.php HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("\r\nContent-Type: application/x-www-form-urlencoded; charset=utf-8\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nAccept-Encoding: gzip\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nUser-Agent: " + kit::HttpClient::userAgent() + "\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("(iPhone; Linux 6.1; en_GB)\r\n"), std::string::npos) << head;
    // No Expect header may appear, so the body follows the head without waiting for a continue
    // reply.
    EXPECT_EQ(head.find("Expect:"), std::string::npos) << head;
}

TEST_F(CurlTransportTest, MultipartRequestGoesOutByteForByte)
{
    auto& capture = rawServer(RawTcpServer::Mode::Capture);
    auto r = request(capture.url(), { { "cmd", "upload_attachment" }, { "poststarttime", "123" } });
    // The empty content type is filled from the file name, giving image/jpeg for .jpg. The bytes
    // include a NUL and a CR LF pair, which must pass through unchanged.
    r->addData("attachment", "photo.jpg", "", kit::Bytes { 0xFF, 0xD8, 0x00, 0x0D, 0x0A, 0xFF, 0xD9 });
    send(r);

    ASSERT_EQ(capture.captured().size(), 1u);
    auto [head, body] = split(capture.captured()[0]);
    EXPECT_NE(head.find("\r\nContent-Type: multipart/form-data; charset=utf-8; boundary=0xKhTmLbOuNdArY\r\n"), std::string::npos)
        << head;
    // Each part's content is followed by CR LF before the next boundary line, and the closing
    // boundary line carries two trailing dashes.
    const std::string expected = std::string("--0xKhTmLbOuNdArY\r\n"
                                             "Content-Disposition: form-data; name=\"cmd\"\r\n\r\n"
                                             "upload_attachment\r\n--0xKhTmLbOuNdArY\r\n"
                                             "Content-Disposition: form-data; name=\"poststarttime\"\r\n\r\n"
                                             "123\r\n--0xKhTmLbOuNdArY\r\n"
                                             "Content-Disposition: form-data; name=\"attachment\"; filename=\"photo.jpg\"\r\n"
                                             "Content-Type: image/jpeg\r\n\r\n")
        + std::string("\xFF\xD8\x00\x0D\x0A\xFF\xD9", 7) + "\r\n--0xKhTmLbOuNdArY--\r\n";
    EXPECT_EQ(body, expected);
}

TEST_F(CurlTransportTest, AServerParsesTheMultipartPartsAlsoWhenTheFallbackBoundaryIsUsed)
{
    auto& s = server();
    s.on("/upload", [](const LoopbackRequest&) { return LoopbackReply { 200, "{}", "application/json", {} }; });
    s.start();
    const auto dir = kit::Bundle::main().temporaryDir();
    // Both the space in the file name and the file contents must reach the server intact.
    const auto path = dir / "album photo.png";
    {
        std::ofstream out(path, std::ios::binary);
        // The contents include the default boundary line, which forces the body to use another
        // boundary.
        out << "PNG--0xKhTmLbOuNdArY--PNG";
    }
    auto r = request(s.url("/upload"), { { "cmd", "upload" }, { "caption", "\xC3\x9C" "ber" } });
    r->addFile("photo", path);
    send(r);

    const auto seen = s.lastRequest();
    // The server split out all three parts, which it can only do if the boundary appears in none
    // of them.
    ASSERT_EQ(seen.parts.size(), 3u);
    EXPECT_EQ(seen.part("cmd")->data, "upload");
    EXPECT_EQ(seen.part("caption")->data, "\xC3\x9C" "ber");
    EXPECT_EQ(seen.part("photo")->fileName, "album photo.png");
    EXPECT_EQ(seen.part("photo")->contentType, "image/png");
    EXPECT_EQ(seen.part("photo")->data, "PNG--0xKhTmLbOuNdArY--PNG");
    EXPECT_EQ(seen.header("Content-Type")->find("boundary=0xKhTmLbOuNdArY;"), std::string::npos);
}

TEST_F(CurlTransportTest, GzipRepliesAreInflatedAndUtf8WithoutCharsetIsNotGarbled)
{
    // Multi-byte UTF-8 followed by a long run of one letter; the reply's Content-Type below
    // carries no charset.
    const std::string json = "{\"title\":\"Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 " + std::string(2000, 'x') + "\"}";
    auto& s = server();
    s.on("/r", [&](const LoopbackRequest&) { return LoopbackReply { 200, json, "application/json", {} }; });
    s.start();
    auto r = request(s.url("/r"), { { "cmd", "get_forum" } });
    send(r);

    ASSERT_EQ(delegate->finished.size(), 1u);
    // The reply arrived compressed, yet responseString equals the original text, so the body was
    // inflated and read as UTF-8.
    EXPECT_EQ(r->reply()->header("Content-Encoding"), "gzip");
    EXPECT_EQ(r->responseString(), json);
}

TEST_F(CurlTransportTest, ErrorStatusesAreRepliesNotFailures)
{
    auto& s = server();
    s.on("/broken", [](const LoopbackRequest&) { return LoopbackReply { 500, "<html>oops</html>", "text/html", {} }; });
    s.start();
    auto r = request(s.url("/broken"));
    send(r);
    // A 500 still counts as finished, with its status and body readable; failed is reserved for
    // problems in the exchange itself.
    ASSERT_EQ(delegate->finished.size(), 1u);
    EXPECT_EQ(r->responseStatusCode(), 500);
    EXPECT_EQ(r->responseString(), "<html>oops</html>");
}

TEST_F(CurlTransportTest, CookiesSetByOneReplyGoWithTheNextAndAreListedByTheJar)
{
    auto& s = server();
    s.on("/login", [](const LoopbackRequest&) {
        return LoopbackReply { 200, "{}", "application/json",
            { { "Set-Cookie", "bbsessionhash=abc123; Path=/; HttpOnly" } } };
    });
    s.on("/next", [](const LoopbackRequest&) { return LoopbackReply { 200, "{}", "application/json", {} }; });
    s.start();
    send(request(s.url("/login")));
    send(request(s.url("/next")));

    // The second request carries the cookie the first reply set, as a bare name=value pair without
    // its attributes.
    EXPECT_EQ(s.lastRequest().header("Cookie"), "bbsessionhash=abc123");
    auto cookies = kit::HttpClient::shared().cookieJar().cookies();
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ(cookies[0]["Name"].string(), "bbsessionhash");
    EXPECT_EQ(cookies[0]["Value"].string(), "abc123");
    // The Set-Cookie had no Domain attribute, so the jar records the host the reply came from.
    EXPECT_EQ(cookies[0]["Domain"].string(), "127.0.0.1");
    EXPECT_EQ(cookies[0]["Path"].string(), "/");
    EXPECT_TRUE(cookies[0]["HttpOnly"].boolValue());
    // Neither Expires nor Max-Age was sent, so it is a session cookie.
    EXPECT_FALSE(cookies[0]["Expires"].exists());
}

TEST_F(CurlTransportTest, RedirectsKeepAPostAPostWithItsBody)
{
    // Each status gets its own fresh server, and for every one the follow-up must still be a POST
    // with the same body.
    for (int status : { 301, 302, 307 }) {
        auto& s = server();
        s.on("/old", [&](const LoopbackRequest&) {
            return LoopbackReply { status, "", "text/plain", { { "Location", "/new" } } };
        });
        s.on("/new", [](const LoopbackRequest&) { return LoopbackReply { 200, "moved", "text/plain", {} }; });
        s.start();
        auto r = request(s.url("/old"), { { "cmd", "login" }, { "username", "ann" } });
        send(r);

        // Two requests: the original to /old and the follow-up to /new.
        ASSERT_EQ(s.requestCount(), 2u) << status;
        const auto moved = s.lastRequest();
        EXPECT_EQ(moved.path, "/new");
        EXPECT_EQ(moved.method, "POST") << status;
        EXPECT_EQ(moved.body, "cmd=login&username=ann") << status;
        EXPECT_EQ(r->responseString(), "moved");
        // The reply reports the address it finally came from, not the one requested.
        EXPECT_EQ(r->reply()->url(), s.url("/new"));
    }
}

TEST_F(CurlTransportTest, AServerThatNeverCompletesTheHandshakeTimesOutAfterTwoRetries)
{
    // With the manual clock, time moves only by advance, so the time-out can be hit to the tenth
    // of a second.
    useManualClock();
    auto& stall = rawServer(RawTcpServer::Mode::Stall);
    auto r = request(stall.url("https"), { { "cmd", "get_forum" } });
    r->startAsynchronous();
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // Each attempt opens a new connection that the stall server never completes. After 9.9
        // seconds nothing has ended; another 0.1 reaches the 10 second limit and the next attempt
        // starts, three attempts in all.
        ASSERT_TRUE(runUntil([&] { return stall.connections() == attempt; })) << attempt;
        EXPECT_FALSE(delegate->ended());
        kit::RunLoop::main().advance(9.9);
        EXPECT_FALSE(delegate->ended());
        kit::RunLoop::main().advance(0.1);
    }
    ASSERT_EQ(delegate->failed.size(), 1u);
    EXPECT_EQ(r->error()->code, kit::HttpErrorCode::TimedOut);
    EXPECT_EQ(r->error()->codeValue(), 2);
    // Nothing was sent before any attempt timed out, which is what allowed the two retries.
    EXPECT_FALSE(r->error()->requestSent);
    EXPECT_EQ(r->retryCount(), 2);
    EXPECT_EQ(stall.connections(), 3);
}

TEST_F(CurlTransportTest, ASlowServerThatHasTheRequestTimesOutWithoutBeingSentItAgain)
{
    useManualClock();
    auto& s = server();
    s.on("/slow", [&](const LoopbackRequest&) {
        s.waitForRelease();
        return LoopbackReply { 200, "{}", "application/json", {} };
    });
    s.start();
    auto r = request(s.url("/slow"), { { "cmd", "new_topic" } });
    r->startAsynchronous();
    ASSERT_TRUE(runUntil([&] { return s.requestCount() == 1; }));
    // The server holds the request until released, so the full 10 seconds pass after the request
    // was already delivered.
    kit::RunLoop::main().advance(10);

    ASSERT_EQ(delegate->failed.size(), 1u);
    EXPECT_EQ(r->error()->code, kit::HttpErrorCode::TimedOut);
    EXPECT_TRUE(r->error()->requestSent);
    // A request the server already holds is not retried, so one request arrived and retryCount
    // stays at zero.
    EXPECT_EQ(r->retryCount(), 0);
    EXPECT_EQ(s.requestCount(), 1u);
}

TEST_F(CurlTransportTest, ARefusedConnectionIsAConnectionFailureWithTheUnderlyingText)
{
    auto r = request("http://127.0.0.1:" + std::to_string(closedPort()) + "/", { { "cmd", "login" } });
    send(r);
    ASSERT_EQ(delegate->failed.size(), 1u);
    // Code value 1 is the connection failure kind. underlying keeps the transport's own message,
    // matched on a fragment that fits both capitalisations of connect.
    EXPECT_EQ(r->error()->codeValue(), 1);
    EXPECT_TRUE(r->error()->isConnectionFailure());
    EXPECT_FALSE(r->error()->requestSent);
    EXPECT_NE(r->error()->underlying.find("onnect"), std::string::npos) << r->error()->underlying;
    EXPECT_FALSE(r->error()->description.empty());
}

TEST_F(CurlTransportTest, AConnectionDroppedAfterTheRequestWasSentIsReportedAsSentAndNotRepeated)
{
    auto& drop = rawServer(RawTcpServer::Mode::CloseAfterRequest);
    auto r = request(drop.url(), { { "cmd", "reply_post" }, { "message", "hello" } });
    send(r);
    ASSERT_EQ(delegate->failed.size(), 1u);
    EXPECT_TRUE(r->error()->isConnectionFailure());
    // The server read the whole request before closing, so this is still a connection failure but
    // marked as sent. The single connection shows it was not repeated.
    EXPECT_TRUE(r->error()->requestSent);
    EXPECT_EQ(drop.requestsRead(), 1);
    EXPECT_EQ(drop.connections(), 1);
}

TEST_F(CurlTransportTest, AnUntrustedCertificateIsAConnectionFailureBeforeAnythingIsSent)
{
    // The self-signed certificate is refused during the handshake, before the form with its
    // password could leave.
    auto& s = server(LoopbackServer::Security::SelfSignedTls);
    s.on("/", [](const LoopbackRequest&) { return LoopbackReply { 200, "{}", "application/json", {} }; });
    s.start();
    auto r = request(s.url("/"), { { "cmd", "login" }, { "password", "secret" } });
    send(r);
    ASSERT_EQ(delegate->failed.size(), 1u);
    EXPECT_TRUE(r->error()->isConnectionFailure());
    EXPECT_FALSE(r->error()->requestSent);
    EXPECT_FALSE(r->error()->underlying.empty());
    EXPECT_EQ(s.requestCount(), 0u);
}

TEST_F(CurlTransportTest, BasicAuthenticationIsAskedOnceAndReusedOnlyForTheSameOrigin)
{
    // The only Authorization value the guarded handler accepts; any other request gets 401 with a
    // Basic challenge.
    const std::string expected = LoopbackServer::basicAuthorization("ann", "s3cret");
    auto guarded = [&](const LoopbackRequest& seen) {
        if (seen.header("Authorization") == expected) {
            return LoopbackReply { 200, "welcome", "text/plain", {} };
        }
        return LoopbackReply { 401, "no", "text/plain", { { "WWW-Authenticate", "Basic realm=\"Forum\"" } } };
    };
    auto& first = server();
    first.on("/a", guarded);
    first.on("/b", guarded);
    first.start();
    auto& second = server();
    second.on("/a", guarded);
    second.start();
    std::vector<kit::AuthChallenge> asked;
    // Answers every challenge at once with the same credential and records each challenge it is
    // asked.
    kit::HttpClient::shared().setCredentialProvider([&](const kit::AuthChallenge& challenge, kit::CredentialStore::Answer answer) {
        asked.push_back(challenge);
        answer(kit::Credential { "ann", "s3cret" });
    });

    auto one = request(first.url("/a"));
    send(one);
    EXPECT_EQ(one->responseString(), "welcome");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].realm, "Forum");
    EXPECT_EQ(asked[0].method, "Basic");
    // The challenge carries the server's realm, scheme and port; the port is what tells the two
    // loopback servers apart.
    EXPECT_EQ(asked[0].port, first.port());

    auto two = request(first.url("/b"));
    send(two);
    EXPECT_EQ(two->responseString(), "welcome");
    EXPECT_EQ(asked.size(), 1u);
    // Three requests on the first server: /a without and then with credentials, then /b sent with
    // them from the start.
    EXPECT_EQ(first.requestCount(), 3u);
    EXPECT_EQ(first.lastRequest().header("Authorization"), expected);

    auto other = request(second.url("/a"));
    send(other);
    EXPECT_EQ(other->responseString(), "welcome");
    EXPECT_EQ(asked.size(), 2u);
    // The second server listens on another port, a different origin, so the stored credential is
    // not offered there and the provider is asked again.
    EXPECT_FALSE(second.requests().front().header("Authorization"));
}

TEST_F(CurlTransportTest, RefusedCredentialsAreAskedForAgainAndGivingUpIsAnAuthenticationError)
{
    auto& s = server();
    s.on("/", [](const LoopbackRequest&) {
        return LoopbackReply { 401, "no", "text/plain", { { "WWW-Authenticate", "Basic realm=\"Staff\"" } } };
    });
    s.start();
    std::vector<int> failures;
    kit::HttpClient::shared().setCredentialProvider([&](const kit::AuthChallenge& challenge, kit::CredentialStore::Answer answer) {
        // The first challenge has previousFailureCount 0 and gets a wrong password. The second has
        // 1 and gets no credential at all, which abandons the request.
        failures.push_back(challenge.previousFailureCount);
        // Answered later, as a prompt does.
        std::optional<kit::Credential> credential;
        if (challenge.previousFailureCount == 0) {
            credential = kit::Credential { "ann", "wrong" };
        }
        // Posting the answer to the run loop makes it arrive after the provider has returned.
        kit::RunLoop::main().post([answer, credential] { answer(credential); });
    });
    auto r = request(s.url("/"));
    send(r);
    EXPECT_EQ(failures, (std::vector<int> { 0, 1 }));
    ASSERT_EQ(delegate->failed.size(), 1u);
    EXPECT_EQ(r->error()->code, kit::HttpErrorCode::Authentication);
    // The refused credential is not kept for that address.
    EXPECT_FALSE(kit::HttpClient::shared().credentials().forRequest(s.url("/")));
}

TEST_F(CurlTransportTest, UploadProgressArrivesOnTheLoopUpToTheWholeBody)
{
    auto& s = server();
    s.on("/upload", [](const LoopbackRequest&) { return LoopbackReply { 200, "{}", "application/json", {} }; });
    s.start();
    auto r = request(s.url("/upload"), { { "cmd", "upload_attachment" } });
    // 300 KiB of one byte value, enough for several progress reports.
    r->addData("attachment", "a.jpg", "image/jpeg", kit::Bytes(300 * 1024, 0x5A));
    r->setUploadProgressDelegate(delegate);
    send(r);
    ASSERT_FALSE(delegate->progress.empty());
    const auto total = delegate->progress.back().second;
    // The total exceeds the file alone because it counts the whole multipart body, and the last
    // report reaches that total.
    EXPECT_GT(total, 300u * 1024u);
    EXPECT_EQ(delegate->progress.back().first, total);
    for (std::size_t i = 1; i < delegate->progress.size(); ++i) {
        // The sent counts never go down from one report to the next.
        EXPECT_GE(delegate->progress[i].first, delegate->progress[i - 1].first);
    }
}

TEST_F(CurlTransportTest, ACancelledRequestIsNeverHeardFromAgain)
{
    auto& s = server();
    s.on("/slow", [&](const LoopbackRequest&) {
        s.waitForRelease();
        return LoopbackReply { 200, "{}", "application/json", {} };
    });
    s.on("/fast", [](const LoopbackRequest&) { return LoopbackReply { 200, "{}", "application/json", {} }; });
    s.start();
    auto slow = request(s.url("/slow"), { { "cmd", "slow" } });
    slow->startAsynchronous();
    // Wait until the slow request has reached the server, so the cancel lands mid-exchange.
    ASSERT_TRUE(runUntil([&] { return s.requestCount() == 1; }));
    slow->cancel();
    // Releasing lets the server's handler answer the cancelled request anyway.
    s.release();
    // Another request's whole round trip gives the cancelled one every chance to call.
    send(request(s.url("/fast"), { { "cmd", "fast" } }));
    // Only the fast request was reported; the cancelled one produced no event even though its
    // handler answered.
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "finished fast" }));
    EXPECT_TRUE(slow->isCancelled());
    EXPECT_EQ(slow->error()->code, kit::HttpErrorCode::Cancelled);
}

TEST_F(CurlTransportTest, ABlockingSendNeedsNoMainLoopAndTellsTheDelegateBeforeReturning)
{
    auto& s = server();
    s.on("/delete", [](const LoopbackRequest& seen) {
        return LoopbackReply { 200, "{\"success\":true,\"echo\":\"" + seen.body + "\"}", "application/json", {} };
    });
    s.start();
    auto r = request(s.url("/delete"), { { "cmd", "delete_attachment" } });
    // The blocking send returns only after the exchange, and by then the delegate has heard of the
    // end with no loop run.
    r->startSynchronous();
    ASSERT_EQ(delegate->finished.size(), 1u);
    // The handler echoes the body it received, showing that the url-encoded form went out.
    EXPECT_EQ(r->responseString(), "{\"success\":true,\"echo\":\"cmd=delete_attachment\"}");

    auto refused = request("http://127.0.0.1:" + std::to_string(closedPort()) + "/", { { "cmd", "delete_attachment" } });
    refused->startSynchronous();
    ASSERT_EQ(delegate->failed.size(), 1u);
    EXPECT_TRUE(refused->error()->isConnectionFailure());
}

TEST_F(CurlTransportTest, AWholeExchangeBoundEndsATransferThatNeverGoesIdle)
{
    // Bytes keep arriving, so only the bound on the whole exchange ends the wait.
    auto& trickle = rawServer(RawTcpServer::Mode::Trickle);
    auto r = request(trickle.url(), { { "cmd", "delete_attachment" } });
    // The 10 second idle limit never triggers, since bytes keep coming. The 0.3 second bound on
    // the whole exchange ends it, and with no retries it fails at once.
    r->setTimeOutSeconds(10);
    r->setTotalTimeOutSeconds(0.3);
    r->setNumberOfTimesToRetryOnTimeout(0);
    r->startSynchronous();
    ASSERT_EQ(delegate->failed.size(), 1u);
    EXPECT_TRUE(r->error()->isTimeOut());
    EXPECT_EQ(trickle.requestsRead(), 1);
}

TEST_F(CurlTransportTest, AddressesOtherThanHttpAreRefusedAsInvalid)
{
    // A file address, another scheme and text that is no address at all are each refused before
    // any connection.
    for (const char* url : { "file:///etc/passwd", "ftp://127.0.0.1/", "not a url" }) {
        auto r = request(url);
        send(r);
        ASSERT_TRUE(r->error()) << url;
        EXPECT_EQ(r->error()->code, kit::HttpErrorCode::InvalidRequest) << url;
    }
}

TEST_F(CurlTransportTest, AFileThatCannotBeReadFailsTheRequestWithoutSendingIt)
{
    auto& capture = rawServer(RawTcpServer::Mode::Capture);
    auto r = request(capture.url());
    // The file is read only when the request is sent; failing to read it ends with InvalidRequest,
    // and no connection is made.
    r->addFile("attachment", "/nonexistent/picture.jpg");
    send(r);
    EXPECT_EQ(r->error()->code, kit::HttpErrorCode::InvalidRequest);
    EXPECT_EQ(capture.connections(), 0);
}

}
