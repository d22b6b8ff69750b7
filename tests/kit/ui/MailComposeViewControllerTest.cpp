/*
 * Tests for MailComposeViewController, which turns a message into a mailto: URL and passes it to a
 * hand-off function that reports back through a Handed callback. In that callback, an empty
 * optional means the mail program started, and a string is the reason for a failure. Only that
 * success reports Sent and puts the mail in the outbox. A failure keeps the mail for another send,
 * and an answer that comes after a cancel, or after the composer is gone, changes nothing. The
 * tests replace the hand-off with setHandOff so they can answer at once or later.
 */
#include "support/ScreenTest.h"

#include "kit/ui/MailComposeViewController.h"
#include "kit/ui/TextView.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using kit::MailComposeViewController;
using Result = MailComposeViewController::Result;

// Stores each result reported to the delegate, so a test can check that exactly one Sent or
// Cancelled came through.
struct Finished : kit::MailComposeViewControllerDelegate {
    std::vector<Result> results;
    void mailComposeControllerDidFinish(MailComposeViewController&, Result result) override { results.push_back(result); }
};

using MailComposeViewControllerTest = cqtest::ScreenTest;

TEST_F(MailComposeViewControllerTest, TheMailtoAddressEscapesEveryPartAndGivesAnHTMLBodyAsText)
{
    struct Case {
        const char* what;
        MailComposeViewController::Message message;
        std::string url;
    };
    // Traced escapes: '?' becomes %3F, '=' %3D, space %20, '&' %26, '%' %25, '#' %23, and 'ä'
    // becomes its UTF-8 bytes %C3%A4, while '@' stays. Recipients are joined with ','. An empty
    // subject or body is left out, with no '?' when both are.
    const std::vector<Case> cases {
        { "nothing but a recipient", { { "ann@example.org" }, "", "", false }, "mailto:ann@example.org" },
        { "a query in an address stays in it",
            { { "ann@example.org?cc=eve@evil.example", "bo b@example.org" }, "", "", false },
            "mailto:ann@example.org%3Fcc%3Deve@evil.example,bo%20b@example.org" },
        { "subject and plain body, new lines as CR LF",
            { {}, "Lenses & filters? 100%", "line one\nline two\r\nä=#", false },
            "mailto:?subject=Lenses%20%26%20filters%3F%20100%25&body=line%20one%0D%0Aline%20two%0D%0A%C3%A4%3D%23" },
        { "an HTML body keeps its text, breaks and link addresses",
            { {}, "", "From <a href=\"https://f/p?x=1&amp;y=2\">Lenses</a>:<br/><br/>a &lt;b&gt; c<br/>", true },
            "mailto:?body=From%20Lenses%20%28https%3A%2F%2Ff%2Fp%3Fx%3D1%26y%3D2%29%3A%0D%0A%0D%0Aa%20%3Cb%3E%20c%0D%0A" },
        { "no control character reaches the mail program, but the body's line breaks",
            { { "ann@example.org\r\nBcc: eve@evil.example" }, "Hi\x1b]2;x\x07\r\nX-Evil: 1", "a\x1b[2Jb\u0085\nc", false },
            "mailto:ann@example.orgBcc%3A%20eve@evil.example?subject=Hi%5D2%3BxX-Evil%3A%201&body=a%5B2Jb%0D%0Ac" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MailComposeViewController::mailtoURL(c.message), c.url);
    }
}

TEST_F(MailComposeViewControllerTest, SendReportsSentOnlyWhenTheMailProgramStartedAndKeepsTheMailOtherwise)
{
    MailComposeViewController::clearOutbox();
    auto composer = MailComposeViewController::make();
    auto finished = std::make_shared<Finished>();
    composer->setMailComposeDelegate(finished);
    composer->setToRecipients({ "ann@example.org" });
    composer->setSubject("Hi there");
    composer->setMessageBody("<b>Hello</b>", true);

    // No mail program at all: nothing can have been sent.
    composer->send();
    EXPECT_FALSE(composer->failureReason().empty());

    std::vector<std::string> handed;
    std::optional<std::string> answer = "no mail program started: xdg-email not found";
    MailComposeViewController::setHandOff([&](const std::string& url, const MailComposeViewController::Handed& done) {
        handed.push_back(url);
        done(answer);
    });
    // The hand-off answers with a reason at once. send() stores it in failureReason and keeps the
    // subject and body unchanged.
    composer->send();
    EXPECT_EQ(composer->failureReason(), "no mail program started: xdg-email not found");
    // Nothing left: the composer stays with the mail as it was, to send again.
    EXPECT_TRUE(finished->results.empty());
    EXPECT_EQ(composer->message().subject, "Hi there");
    EXPECT_EQ(composer->message().body, "<b>Hello</b>");
    answer.reset();
    // With the answer reset to empty, the second send succeeds. failureReason is cleared, one Sent
    // is reported, and one mail is in the outbox.
    composer->send();
    EXPECT_EQ(composer->failureReason(), "");

    EXPECT_EQ(finished->results, (std::vector<Result> { Result::Sent }));
    // Both attempts passed the same URL. The HTML body "<b>Hello</b>" went out as the text
    // "Hello".
    EXPECT_EQ(handed, std::vector<std::string>(2, "mailto:ann@example.org?subject=Hi%20there&body=Hello"));
    ASSERT_EQ(MailComposeViewController::outbox().size(), 1u);
    MailComposeViewController::clearOutbox();
}

TEST_F(MailComposeViewControllerTest, AMailProgramsLateAnswerDecidesAndCountsOnlyForTheSendItAnswers)
{
    MailComposeViewController::clearOutbox();
    auto composer = MailComposeViewController::make();
    auto finished = std::make_shared<Finished>();
    composer->setMailComposeDelegate(finished);
    composer->setToRecipients({ "ann@example.org" });
    std::vector<MailComposeViewController::Handed> waiting;
    // This hand-off only collects the callbacks, so the test decides when and how each send is
    // answered.
    MailComposeViewController::setHandOff([&](const std::string&, MailComposeViewController::Handed done) { waiting.push_back(std::move(done)); });

    // The program runs: a second press sends nothing more.
    composer->send();
    // While the first send is still waiting for its answer, a second send() passes nothing to the
    // hand-off.
    composer->send();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_TRUE(composer->isSending());
    // It failed: the mail stays, and can go again.
    waiting[0]("xdg-email found no program for it (status 3)");
    EXPECT_FALSE(composer->isSending());
    EXPECT_EQ(composer->failureReason(), "xdg-email found no program for it (status 3)");
    EXPECT_TRUE(finished->results.empty());

    // Cancelled while the program runs: its late word finishes nothing twice.
    composer->send();
    composer->cancel();
    // The cancel already reported Cancelled. The success that arrives afterwards adds no Sent and
    // puts nothing in the outbox.
    waiting[1](std::nullopt);
    EXPECT_EQ(finished->results, (std::vector<Result> { Result::Cancelled }));
    EXPECT_TRUE(MailComposeViewController::outbox().empty());

    // A composer gone before the answer came is no matter.
    composer->send();
    composer.reset();
    // This answer belongs to a composer that has been released. It is ignored and adds nothing to
    // the outbox.
    waiting[2](std::nullopt);
    EXPECT_TRUE(MailComposeViewController::outbox().empty());
}

TEST_F(MailComposeViewControllerTest, AnHTMLBodyShowsAsItsReaderReadsItAndWhatTheUserWritesGoesAsText)
{
    auto composer = MailComposeViewController::make();
    const std::string html = "Shared post from 'Lenses' by Olaf from thread '<a href=\"https://f/t?x=1&amp;y=2\">Fast &amp; wide</a>':<br/><br/>Number [B]40[/B]<br/>";
    composer->setMessageBody(html, true);
    // The body text view is the composer view's subview at index 2, the same index the cancel test
    // uses.
    auto body = std::dynamic_pointer_cast<kit::TextView>(composer->view()->subviews().at(2));
    ASSERT_TRUE(body);
    // Forum markup such as [B]...[/B] is not HTML, so it passes through unchanged.
    EXPECT_EQ(body->text(), "Shared post from 'Lenses' by Olaf from thread 'Fast & wide (https://f/t?x=1&y=2)':\n\nNumber [B]40[/B]\n");
    // Unchanged, the mail goes as it came.
    EXPECT_TRUE(composer->message().isHTML);
    // Until the text is edited, message() returns the original HTML with isHTML set.
    EXPECT_EQ(composer->message().body, html);
    body->setText("Look at this one.\n\n" + body->text());
    // Once the user edits the text, the message becomes plain text taken from the view, with the
    // user's own line first.
    EXPECT_FALSE(composer->message().isHTML);
    EXPECT_EQ(composer->message().body.substr(0, 18), "Look at this one.\n");
}

// What the user wrote is not lost on one key: Cancel asks once the mail
// was changed, and the question goes with a mail that was sent.
TEST_F(MailComposeViewControllerTest, CancelAsksOnceTheUserChangedTheMail)
{
    auto composer = MailComposeViewController::make();
    auto finished = std::make_shared<Finished>();
    composer->setMailComposeDelegate(finished);
    composer->setToRecipients({ "ann@example.org" });
    composer->setMessageBody("Shared post", false);
    auto body = std::dynamic_pointer_cast<kit::TextView>(composer->view()->subviews().at(2));
    ASSERT_TRUE(body);
    // Untouched, it closes at once.
    composer->cancel();
    EXPECT_EQ(finished->results, (std::vector<Result> { Result::Cancelled }));
    EXPECT_FALSE(window().topAlert());

    finished->results.clear();
    body->setText("Have a look.\n\nShared post");
    composer->cancel();
    ASSERT_TRUE(window().topAlert());
    EXPECT_EQ(window().topAlert()->message(), "Are you sure you want to cancel?");
    // "No" keeps the edited text and reports nothing.
    EXPECT_TRUE(pressAlertButton("No"));
    EXPECT_TRUE(finished->results.empty());
    EXPECT_EQ(body->text(), "Have a look.\n\nShared post");
    composer->cancel();
    EXPECT_TRUE(pressAlertButton("Yes"));
    EXPECT_EQ(finished->results, (std::vector<Result> { Result::Cancelled }));

    // Asked while the mail program runs, and the program took it.
    finished->results.clear();
    MailComposeViewController::Handed done;
    MailComposeViewController::setHandOff([&](const std::string&, MailComposeViewController::Handed handed) { done = std::move(handed); });
    composer->send();
    // The body is still edited, so cancel() asks even while a send is running.
    composer->cancel();
    ASSERT_TRUE(window().topAlert());
    // The program's success wins over the open question: Sent is reported and the alert is
    // removed.
    done(std::nullopt);
    EXPECT_EQ(finished->results, (std::vector<Result> { Result::Sent }));
    EXPECT_FALSE(window().topAlert()) << "a question about a mail that went";
}

}
