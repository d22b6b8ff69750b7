/*
 * Drives a login whose reply cannot be read through the scripted transport, then checks the report
 * alert that appears. Pressing Report posts one request to the central URL describing the failed
 * call, pressing OK posts nothing, and both reach the alert's delegate. failedLogin scripts the
 * reply, sends it through a ReplyHandler held by the fixture, runs the loop and returns the top
 * alert. Tests clear the recorded requests before pressing, so only the report is counted. The
 * last test checks postDataDescription's property-list text on its own.
 */
#include "RequestFixture.h"

#include "core/BuildSettings.h"
#include "core/ReplyHandler.h"
#include "core/ReportAlertView.h"
#include "kit/base/Bundle.h"
#include "kit/base/Log.h"

#include <gtest/gtest.h>

namespace {

using cq::CQFormDataRequest;
using cq::ReportAlertView;

class ParseErrorReport : public RequestFixture {
protected:
    // Sends a login whose reply cannot be read and answers the alert it shows.
    std::shared_ptr<ReportAlertView> failedLogin(const std::string& replyText, std::weak_ptr<kit::AlertViewDelegate> delegate = {})
    {
        // The body is not a reply the handler can read, which makes it raise the report alert; the
        // 413 status is carried into the log and into the report.
        fake->replyToCommand("login", cqtest::FakeReply::text(replyText, "text/html; charset=utf-8", 413));
        cq::ReplyHandler::Handling h;
        h.alertDelegate = std::move(delegate);
        handler.emplace(std::move(h));
        // The fields mix ones the report must keep (cmd, a username with embedded quotes, a
        // byte-valued token) with three secret fields that must never reach it.
        handler->send(kForumRequestURL, 0,
            { { "cmd", "login" }, { "username", "bob \"the\" builder" }, { "password", "s3cret" },
                { "password_md5", "0F1E2D" }, { "newPassword", "n3w" }, { "token", kit::Value(kit::Bytes { 0xde, 0xad, 0xbe, 0xef }) } });
        runLoop();
        return std::dynamic_pointer_cast<ReportAlertView>(topAlert());
    }

    // Optional so each send builds a fresh handler with its own delegate, and held by the fixture
    // so it outlives the send until the loop has run.
    std::optional<cq::ReplyHandler> handler;
};

TEST_F(ParseErrorReport, ReportsAFailedLoginWithoutAnyPasswordField)
{
    std::string log;
    kit::Log::captureTo(&log);
    auto alert = failedLogin("<b>Fatal error</b>: plugin");
    kit::Log::captureTo(nullptr);
    ASSERT_NE(alert, nullptr);
    EXPECT_NE(log.find("HTTP status 413"), std::string::npos) << log;
    fake->clearRequests();
    ASSERT_TRUE(alert->pressButtonWithTitle("Report"));
    runLoop();

    ASSERT_EQ(fake->requests().size(), 1u);
    const cqtest::FakeRequest& report = fake->requests()[0];
    EXPECT_EQ(report.url, cq::BuildSettings::current().centralRequestURL());
    // Order matters: the report's own cqp and cqv come first, then the described request, and the
    // status comes last.
    EXPECT_EQ(report.keys(),
        (std::vector<std::string> { "cqp", "cqv", "cmd", "url", "postdata", "response", "version", "appname", "status" }));
    // The status tells a server's refusal from a plug-in that answers nonsense.
    EXPECT_EQ(report.field("status"), "413");
    EXPECT_EQ(report.field("cmd"), "report_unparsable");
    EXPECT_EQ(report.field("url"), kForumRequestURL);
    EXPECT_EQ(report.field("response"), "<b>Fatal error</b>: plugin");
    EXPECT_EQ(report.field("version"), kit::Bundle::main().shortVersion());
    EXPECT_EQ(report.field("appname"), kit::Bundle::main().displayName());
    const std::string version = kit::Bundle::main().shortVersion();
    // Of the sent fields only cmd, username and token survive; cqp and cqv were added by the
    // request itself. Bytes are written as hex in angle brackets, and the username's inner quotes
    // are escaped inside a quoted value.
    EXPECT_EQ(report.field("postdata"),
        "(\n"
        "        {\n        key = cqp;\n        value = ip;\n    },\n"
        "        {\n        key = cqv;\n        value = " + version + ";\n    },\n"
        "        {\n        key = cmd;\n        value = login;\n    },\n"
        "        {\n        key = username;\n        value = \"bob \\\"the\\\" builder\";\n    },\n"
        "        {\n        key = token;\n        value = \"<deadbeef>\";\n    }\n"
        ")");
    // Every field is checked, not only postdata, so a secret copied into url or response would
    // also fail the test.
    for (const auto& [key, value] : report.fields) {
        EXPECT_EQ(value.find("s3cret"), std::string::npos) << key;
        EXPECT_EQ(value.find("n3w"), std::string::npos) << key;
        EXPECT_EQ(value.find("0F1E2D"), std::string::npos) << key;
    }
}

TEST_F(ParseErrorReport, OKSendsNothingAndStillInformsTheDelegate)
{
    auto listener = std::make_shared<AlertListener>();
    auto alert = failedLogin("oops", listener);
    ASSERT_NE(alert, nullptr);
    fake->clearRequests();
    // OK leaves the report unsent but still forwards its button index to the delegate that was
    // handed to the handler.
    ASSERT_TRUE(alert->pressButtonWithTitle("OK"));
    runLoop();
    EXPECT_TRUE(fake->requests().empty());
    EXPECT_EQ(listener->dismissedWith, std::vector<int> { ReportAlertView::kOK });
}

TEST_F(ParseErrorReport, ReportInformsTheDelegateToo)
{
    auto listener = std::make_shared<AlertListener>();
    auto alert = failedLogin("oops", listener);
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(alert->pressButtonWithTitle("Report"));
    runLoop();
    EXPECT_EQ(listener->dismissedWith, std::vector<int> { ReportAlertView::kReport });
}

TEST_F(ParseErrorReport, SendsAnEmptyReplyAsAnEmptyResponse)
{
    auto alert = failedLogin("");
    ASSERT_NE(alert, nullptr);
    // An empty body is kept as an empty string rather than dropped, and it is sent as an empty
    // response field.
    EXPECT_EQ(alert->response(), "");
    fake->clearRequests();
    alert->pressButtonWithTitle("Report");
    runLoop();
    ASSERT_EQ(fake->requests().size(), 1u);
    EXPECT_EQ(fake->requests()[0].field("response"), "");
}

TEST_F(ParseErrorReport, LeavesOutPostdataForARequestOfThePlainClient)
{
    auto plain = kit::FormRequest::create(kForumRequestURL);
    plain->setPostValue("cmd", "push");
    // A request built with the plain kit client carries no readable post fields, so the alert has
    // no postdata at all rather than an empty list.
    auto alert = ReportAlertView::initWithRequestObj(*plain);
    EXPECT_FALSE(alert->postData().has_value());
    auto report = alert->sendReport();
    runLoop();
    ASSERT_EQ(fake->requests().size(), 1u);
    EXPECT_EQ(fake->requests()[0].field("postdata"), std::nullopt);
    EXPECT_EQ(fake->requests()[0].field("cmd"), "report_unparsable");
}

TEST_F(ParseErrorReport, WritesPropertyListTextLikeThePlatform)
{
    EXPECT_EQ(ReportAlertView::postDataDescription({}), "()");
    // Both keys are dropped, so the filter is not limited to an exact lowercase name; with nothing
    // left, the text is the same as for no fields.
    EXPECT_EQ(ReportAlertView::postDataDescription({ { "Password", "x" }, { "user_password2", "y" } }), "()");
    // Worked example: é becomes \U00e9, the emoji becomes its UTF-16 pair \Ud83d\Ude00, newline
    // and backslash are escaped, and an empty value is still quoted.
    EXPECT_EQ(ReportAlertView::postDataDescription({ { "message", "Caf\xC3\xA9\n\\ \xF0\x9F\x98\x80" }, { "a", "" } }),
        "(\n"
        "        {\n        key = message;\n        value = \"Caf\\U00e9\\n\\\\ \\Ud83d\\Ude00\";\n    },\n"
        "        {\n        key = a;\n        value = \"\";\n    }\n"
        ")");
}

}
