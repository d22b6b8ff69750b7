/*
 * Runs form requests over HTTP against a loopback server that answers 401 with a Basic challenge
 * unless the Authorization header carries the expected name and password. With the authentication
 * prompt installed as the HTTP client's credential provider, a challenged request raises a login
 * alert. The tests type into that alert or cancel it, then run the main loop until the requests
 * reach the delegate. Two waiting requests both go through after a single answer, that answer is
 * reused for a later request, and cancelling fails the request with an authentication error.
 */
#include "support/LoopbackServer.h"
#include "support/ScreenTest.h"

#include "kit/net/FormRequest.h"
#include "kit/net/FormRequestDelegate.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/AuthenticationPrompt.h"

namespace {

using cqtest::LoopbackReply;
using cqtest::LoopbackRequest;
using cqtest::LoopbackServer;

// Collects each request at whichever end it reaches, so waitForEnds can count both outcomes
// together.
class Ends : public kit::FormRequestDelegate {
public:
    void requestFinished(const std::shared_ptr<kit::FormRequest>& request) override { finished.push_back(request); }
    void requestFailed(const std::shared_ptr<kit::FormRequest>& request) override { failed.push_back(request); }
    std::vector<std::shared_ptr<kit::FormRequest>> finished;
    std::vector<std::shared_ptr<kit::FormRequest>> failed;
};

// Over real HTTP, as a forum behind a password-protected folder.
class AuthenticationPromptTest : public cqtest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        kit::HttpClient::shared().setTransport(nullptr);
        // From here on every challenge goes to the prompt, which shows an alert and waits for
        // input.
        kit::HttpClient::shared().setCredentialProvider(kit::AuthenticationPrompt::provider());
        const std::string expected = LoopbackServer::basicAuthorization("ann", "s3cret");
        // The whole header is compared with a precomputed value, so only the exact name and
        // password succeed; anything else gets a 401 whose realm the prompt shows.
        server.on("/colloquo/request.php", [expected](const LoopbackRequest& seen) {
            if (seen.header("Authorization") == expected)
                return LoopbackReply { 200, R"({"success":true})", "application/json", {} };
            return LoopbackReply { 401, "no", "text/plain", { { "WWW-Authenticate", "Basic realm=\"Members\"" } } };
        });
        server.start();
    }

    std::shared_ptr<kit::FormRequest> send()
    {
        // Starts asynchronously and returns at once; the outcome arrives only while the main loop
        // runs.
        auto request = kit::FormRequest::create(server.url("/colloquo/request.php"));
        request->addPostValue("cmd", "get_forum");
        request->setDelegate(ends);
        request->startAsynchronous();
        return request;
    }

    std::shared_ptr<kit::AlertView> waitForPrompt()
    {
        // Runs the main loop until an alert appears or the limit passes, and returns null on
        // timeout so the caller's assertion fails instead of hanging.
        kit::RunLoop::main().runUntil([this] { return window().topAlert() != nullptr; }, 10);
        return window().topAlert();
    }

    bool waitForEnds(std::size_t count)
    {
        // Counts finished and failed requests together, so it is also true when requests fail; the
        // callers then check which list grew.
        return kit::RunLoop::main().runUntil([&] { return ends->finished.size() + ends->failed.size() >= count; }, 10);
    }

    LoopbackServer server;
    std::shared_ptr<Ends> ends = std::make_shared<Ends>();
};

TEST_F(AuthenticationPromptTest, TheUserIsAskedForBothAndTheRequestsThatWaitedGoThrough)
{
    auto first = send();
    auto second = send();
    auto prompt = waitForPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->alertViewStyle(), kit::AlertView::Style::LoginAndPasswordInput);
    // The realm from the server's challenge is shown in the prompt's message.
    EXPECT_NE(prompt->message().find("Members"), std::string::npos) << prompt->message();
    ASSERT_EQ(prompt->textFields().size(), 2u);
    EXPECT_TRUE(prompt->textFieldAtIndex(1)->isSecure());

    // Typed as a user does: the name, Return, the password, Return.
    ASSERT_TRUE(typeInto(prompt->textFieldAtIndex(0), "ann"));
    EXPECT_FALSE(prompt->textFieldAtIndex(0)->pressReturn()) << "Return in the name moves on";
    EXPECT_TRUE(prompt->textFieldAtIndex(1)->isFirstResponder());
    ASSERT_TRUE(prompt->textFieldAtIndex(1)->type("s3cret"));
    // Return in the password field submits the prompt, which releases both waiting requests.
    prompt->textFieldAtIndex(1)->pressReturn();

    ASSERT_TRUE(waitForEnds(2));
    EXPECT_EQ(ends->finished.size(), 2u);
    EXPECT_EQ(first->responseString(), R"({"success":true})");
    // One prompt served both requests and is gone once answered.
    EXPECT_EQ(window().topAlert(), nullptr);

    // The answer is kept for the run: the next request is not asked about.
    send();
    ASSERT_TRUE(waitForEnds(3));
    EXPECT_EQ(ends->finished.size(), 3u);
}

TEST_F(AuthenticationPromptTest, CancellingThePromptFailsTheRequestWithAnAuthenticationError)
{
    auto request = send();
    ASSERT_NE(waitForPrompt(), nullptr);
    ASSERT_TRUE(pressAlertButton("Cancel"));
    ASSERT_TRUE(waitForEnds(1));
    ASSERT_EQ(ends->failed.size(), 1u);
    // Cancelling ends the request with an Authentication error instead of another attempt.
    EXPECT_EQ(request->error()->code, kit::HttpErrorCode::Authentication);
}

}
