/*
 * Tests drive a picture attachment item through its upload and delete paths, using a fake
 * transport that each test either holds or scripts with queued replies. Each item is built from a
 * decoded PNG written to a temporary file. It joins a shared list and reports to an Events
 * delegate that records each callback as a string, so a test checks callbacks by comparing the
 * recorded sequence. An upload begins with startUpload and completes under runUntilIdle or when
 * held requests are released. A failed upload shows one alert, and pressing its OK fires the error
 * callback. doDelete either cancels a running upload or sends a bounded synchronous delete
 * request.
 */
#include "core/ForumScreenFixture.h"

#include "composer/CQAttachmentItem.h"
#include "composer/CQAttachmentItemCell.h"

#include "kit/base/Bundle.h"
#include "kit/base/TemporaryFile.h"
#include "kit/net/FormBody.h"
#include "kit/ui/ActivityLabel.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"

#include <gtest/gtest.h>


namespace {

using cq::CQAttachmentItem;
using cqtest::FakeReply;

// Subtracting one from sizeof drops the literal's closing null, so only the file's bytes are used.
const char kPng[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\xda\x63\xf8\xcf\xc0\x00\x00\x03\x01\x01\x00\xf7\x03\x41\x43\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

// What the advanced screen hears, in order.
struct Events : cq::CQAttachmentItemDelegate {
    // Callback names in arrival order. Tests clear this per case and compare the whole vector, so
    // an extra or missing callback fails the check.
    std::vector<std::string> seen;
    void attachmentItemDidStartUpload(CQAttachmentItem&) override { seen.push_back("start"); }
    // Records the id the item holds when it finishes, or a dash when it has none. A finish that
    // carries no id would therefore show up as "finish -".
    void attachmentItemDidFinishUpload(CQAttachmentItem& item) override { seen.push_back("finish " + item.attachmentIDText().value_or("-")); }
    void attachmentItemDidDelete(CQAttachmentItem&, bool duringUpload) override
    {
        // Separates a delete that cancels a running upload from a delete of a finished item, which
        // is the distinction the delete tests assert on.
        seen.push_back(duringUpload ? "deleted during upload" : "deleted");
    }
    void attachmentItemDidError(CQAttachmentItem&) override { seen.push_back("error"); }
};

// Each test gets a fresh delegate and list, so recorded events and earlier ids never leak between
// tests.
class AttachmentItemTest : public cqtest::ForumScreenFixture {
protected:
    // An item for a picture file of the test's own.
    std::shared_ptr<CQAttachmentItem> item(std::optional<std::int64_t> threadID = 31)
    {
        // Subtracting one drops the literal's closing null, so the file on disk and the expected
        // multipart body hold the same bytes.
        const kit::Bytes bytes(kPng, kPng + sizeof kPng - 1);
        auto picture = kit::Image::decode(bytes);
        // 1700000000 is the start time that reappears as poststarttime in every expected form. The
        // expected forms show the forum id as 7.
        auto made = CQAttachmentItem::itemWithImage(*picture, kit::TemporaryFile::write(bytes, "image-", ".png"), kForumID, threadID,
            1700000000);
        made->setDelegate(events);
        // The item is handed the same list it then joins, which is how later uploads in the phpbb
        // test can read the ids of earlier items.
        made->setAttachments(list);
        list->push_back(made);
        return made;
    }

    // Keeps the fields in the order they were sent, so tests can compare the whole form and check
    // which field comes last.
    static std::vector<std::pair<std::string, std::string>> form(const cqtest::FakeRequest& request)
    {
        return { request.fields.begin(), request.fields.end() };
    }

    std::shared_ptr<Events> events = std::make_shared<Events>();
    std::shared_ptr<cq::CQAttachmentList> list = std::make_shared<cq::CQAttachmentList>();
};

TEST_F(AttachmentItemTest, TheUploadIsAMultipartFormWithThePictureLast)
{
    // Holding keeps the request pending, so the uploading state can be checked before any reply
    // arrives.
    transport().setHolding(true);
    auto upload = item();
    upload->startUpload();
    ASSERT_EQ(transport().requests().size(), 1u);
    const auto& sent = transport().requests()[0];
    EXPECT_EQ(sent.url, kRequestURL);
    // Uploads get a 120-second per-request timeout.
    EXPECT_EQ(sent.timeoutSeconds, 120);
    ASSERT_EQ(sent.files.size(), 1u);
    const std::string fileName = upload->aImagePath().filename().string();
    EXPECT_EQ(sent.files[0].fileName, fileName);
    // The start callback fires as soon as the request is sent, with no reply needed.
    EXPECT_EQ(events->seen, (std::vector<std::string> { "start" }));
    EXPECT_TRUE(upload->isUploading());

    const std::string version = kit::Bundle::main().shortVersion();
    // Re-encodes the captured fields and files with the library's form encoder, so the exact bytes
    // on the wire can be compared.
    auto body = kit::FormBody::encode(sent.fields, sent.files);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->contentType(), "multipart/form-data; charset=utf-8; boundary=0xKhTmLbOuNdArY");
    const std::string expected = "--0xKhTmLbOuNdArY\r\n"
                                 "Content-Disposition: form-data; name=\"cqp\"\r\n\r\nip\r\n"
                                 "--0xKhTmLbOuNdArY\r\n"
                                 "Content-Disposition: form-data; name=\"cqv\"\r\n\r\n"
        + version + "\r\n"
                    "--0xKhTmLbOuNdArY\r\n"
                    "Content-Disposition: form-data; name=\"cmd\"\r\n\r\nupload_attachment\r\n"
                    "--0xKhTmLbOuNdArY\r\n"
                    "Content-Disposition: form-data; name=\"forumid\"\r\n\r\n7\r\n"
                    "--0xKhTmLbOuNdArY\r\n"
                    "Content-Disposition: form-data; name=\"threadid\"\r\n\r\n31\r\n"
                    "--0xKhTmLbOuNdArY\r\n"
                    "Content-Disposition: form-data; name=\"poststarttime\"\r\n\r\n1700000000\r\n"
                    "--0xKhTmLbOuNdArY\r\n"
                    "Content-Disposition: form-data; name=\"attachment\"; filename=\""
        + fileName + "\"\r\n"
                     "Content-Type: image/png\r\n\r\n"
        + std::string(kPng, sizeof kPng - 1) + "\r\n--0xKhTmLbOuNdArY--\r\n";
    // The picture part comes after every text field, including poststarttime, and carries the PNG
    // bytes unchanged.
    EXPECT_EQ(body->bytes(), expected);
}

TEST_F(AttachmentItemTest, ANewThreadsUploadCarriesNoThreadAndPhpbbListsTheEarlierIds)
{
    // This platform is the one that lists earlier attachment ids on each new upload.
    hub().setForumPlatform("phpbb30");
    // The first reply gives a string id and the second a numeric one. Both end up as text in the
    // joined list.
    transport().replyToCommand("upload_attachment", FakeReply::json(R"({"success":true,"data":{"attachmentid":"a1"}})"));
    transport().replyToCommand("upload_attachment", FakeReply::json(R"({"success":true,"data":{"attachmentid":502}})"));
    // A null thread id models a new thread.
    item(std::nullopt)->startUpload();
    runUntilIdle();
    item(std::nullopt)->startUpload();
    runUntilIdle();
    item(std::nullopt)->startUpload();
    runUntilIdle();

    const auto uploads = transport().requestsFor("upload_attachment");
    ASSERT_EQ(uploads.size(), 3u);
    for (const auto& upload : uploads) {
        // With no thread, the threadid field is left out entirely rather than sent empty.
        EXPECT_FALSE(upload.field("threadid"));
        EXPECT_EQ(upload.field("forumid"), "7");
    }
    EXPECT_EQ(uploads[0].field("attachmentids"), "") << "the very first upload sends it empty";
    EXPECT_EQ(uploads[1].field("attachmentids"), "a1");
    // Earlier ids are joined with ";" in upload order: "a1" then 502 gives "a1;502".
    EXPECT_EQ(uploads[2].field("attachmentids"), "a1;502");
    // poststarttime stays the last field even when attachmentids is added.
    EXPECT_EQ(form(uploads[2]).back(), (std::pair<std::string, std::string> { "poststarttime", "1700000000" }));

    hub().setForumPlatform("xen10");
    transport().clearRequests();
    item(31)->startUpload();
    // On another platform the attachmentids field is not sent at all.
    EXPECT_FALSE(transport().lastRequest()->field("attachmentids"));
}

TEST_F(AttachmentItemTest, ProgressFeedsTheActivityLabelThenDoneUploadingTakesItsPlace)
{
    transport().setHolding(true);
    // The reply is queued now but only delivered on releaseAllHeld, so the progress reports below
    // come before the finish.
    transport().replyToCommand("upload_attachment", FakeReply::json(R"({"success":true,"data":{"attachmentid":12}})"));
    auto upload = item();
    upload->startUpload();

    auto table = std::make_shared<kit::TableView>(kit::Rect { 0, 0, 320, 480 });
    auto cell = std::make_shared<cq::CQAttachmentItemCell>();
    cell->setFrame({ 0, 0, 320, 120 });
    cell->setObject(upload);
    cell->layoutSubviews();
    // The row height comes from rowHeightForObject and matches the 120-point cell frame.
    EXPECT_EQ(cq::CQAttachmentItemCell::rowHeightForObject(*table, *upload), 120);
    // The thumbnail is inset 5 points on each side: 5 + 110 + 5 = 120, the row height.
    EXPECT_EQ(cell->aImage()->frame(), (kit::Rect { 5, 5, 110, 110 }));
    EXPECT_EQ(cell->aImage()->styleName(), "dropdown");
    EXPECT_TRUE(cell->aImage()->image());
    // The activity label belongs to the item but is placed into the cell's content view during
    // layout.
    ASSERT_EQ(upload->aActivity()->superview(), cell->contentView());
    EXPECT_EQ(upload->aActivity()->frame(), (kit::Rect { 120, 20, 170, 50 }));
    EXPECT_EQ(upload->aActivity()->text(), "Uploading...");

    // 250 of 1000 bytes gives progress 0.25.
    transport().reportProgress(250, 1000);
    EXPECT_DOUBLE_EQ(upload->aActivity()->progress(), 0.25);
    transport().reportProgress(1000, 1000);
    EXPECT_DOUBLE_EQ(upload->aActivity()->progress(), 1.0);

    // The path is saved before the finish, because the file is deleted once the upload ends.
    const auto path = upload->aImagePath();
    transport().releaseAllHeld();
    runUntilIdle();
    EXPECT_EQ(events->seen, (std::vector<std::string> { "start", "finish 12" }));
    EXPECT_FALSE(upload->isUploading());
    EXPECT_TRUE(upload->aActivity()->isHidden());
    EXPECT_EQ(upload->aDoneLabel()->text(), "Done Uploading");
    // The done label replaces the hidden activity label, in a frame of its own.
    EXPECT_EQ(upload->aDoneLabel()->frame(), (kit::Rect { 138, 10, 130, 30 }));
    EXPECT_EQ(upload->aDoneLabel()->superview(), cell->contentView());
    EXPECT_FALSE(std::filesystem::exists(path)) << "the picture's file goes once the upload has ended";

    // A cell reused for the finished item places the done label.
    auto reused = std::make_shared<cq::CQAttachmentItemCell>();
    // A reused cell moves the item's done label into its own content view, and the first cell
    // gives it up.
    reused->setObject(upload);
    reused->layoutSubviews();
    EXPECT_EQ(upload->aDoneLabel()->superview(), reused->contentView());
    EXPECT_EQ(upload->displayText(), "Done Uploading");
}

TEST_F(AttachmentItemTest, EveryFailedUploadShowsExactlyOneAlertAndErrorsWhenItCloses)
{
    struct Case {
        const char* name;
        FakeReply reply;
        const char* title;
        std::string message;
    };
    // Each failure kind maps to one alert title and message. Only the HTTP 500 message warns that
    // the upload may already have been done on the server.
    const Case cases[] = {
        { "refused", FakeReply::json(R"({"success":false,"message":"The file is too large."})"), "Error", "The file is too large." },
        { "unreadable", FakeReply::text("Fatal error in upload.php"), "Parse Error", CQAttachmentItem::kParseErrorMessage },
        { "success without an id", FakeReply::json(R"({"success":true,"data":{}})"), "Error",
            "The forum did not accept the picture." },
        { "success with an empty id", FakeReply::json(R"({"success":true,"data":{"attachmentid":""}})"), "Error",
            "The forum did not accept the picture." },
        { "connection", FakeReply::connectionFailure("Connection reset by peer", true), "Error",
            "Connection error: Connection reset by peer" },
        { "time-out", FakeReply::timeOut(true), "Error", "Connection error: The request timed out" },
        { "server error", FakeReply::text("<html>Internal Server Error</html>", "text/html", 500), "Server Error",
            "The server had an error (HTTP 500). It may have been done: look before you send it again." },
    };
    // The fake answers in turn.
    for (const auto& c : cases) {
        // All replies are queued up front and each case's single upload takes the next one, so the
        // case order must match the queue order.
        transport().replyToCommand("upload_attachment", c.reply);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events->seen.clear();
        transport().clearRequests();
        auto upload = item();
        upload->startUpload();
        runUntilIdle();
        // Even connection failures and time-outs are not retried.
        EXPECT_EQ(transport().requestsFor("upload_attachment").size(), 1u) << "never sent again";
        ASSERT_EQ(window().presentedOf<kit::AlertView>().size(), 1u);
        auto alert = window().topAlert();
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), c.message);
        // The failure alert carries tag 1.
        EXPECT_EQ(alert->tag(), 1);
        // The error callback waits for the alert to be dismissed, so only "start" is recorded
        // while it is open.
        EXPECT_EQ(events->seen, (std::vector<std::string> { "start" }));
        // No id is kept after any failure, including a success reply whose id is empty.
        EXPECT_FALSE(upload->attachmentIDText());
        ASSERT_TRUE(pressAlertButton("OK"));
        EXPECT_EQ(events->seen, (std::vector<std::string> { "start", "error" }));
    }
}

TEST_F(AttachmentItemTest, AFailureAlertPushedAsideStillEndsItsRow)
{
    // Both uploads are started before the idle run, so their failures are handled in the same
    // pass.
    transport().replyToCommand("upload_attachment", FakeReply::json(R"({"success":false,"message":"No"})"));
    item(31)->startUpload();
    item(31)->startUpload();
    runUntilIdle();
    // The second alert replaced the first; each failure still ends its row once.
    EXPECT_EQ(events->seen, (std::vector<std::string> { "start", "start", "error" }));
    ASSERT_TRUE(pressAlertButton("OK"));
    // Pressing OK on the alert that remains ends the second row, giving one error per failed
    // upload.
    EXPECT_EQ(events->seen, (std::vector<std::string> { "start", "start", "error", "error" }));
}

TEST_F(AttachmentItemTest, DeletingDuringTheUploadCancelsItAndSendsNothing)
{
    // The held upload is still running when doDelete is called.
    transport().setHolding(true);
    auto upload = item();
    upload->startUpload();
    const auto path = upload->aImagePath();
    // doDelete returns true because the row is removed.
    EXPECT_TRUE(upload->doDelete());
    EXPECT_EQ(events->seen, (std::vector<std::string> { "start", "deleted during upload" }));
    // There is no server id yet, so the running request is cancelled and no delete_attachment is
    // sent.
    EXPECT_EQ(transport().cancelledCount(), 1u);
    EXPECT_TRUE(transport().requestsFor("delete_attachment").empty());
    // The temporary file is removed right away, not when the held request is released.
    EXPECT_FALSE(std::filesystem::exists(path));
    transport().releaseAllHeld();
    runUntilIdle();
    EXPECT_FALSE(window().topAlert());
    // A reply released after the cancel produces no alert and no further callbacks.
    EXPECT_EQ(events->seen.size(), 2u);
}

TEST_F(AttachmentItemTest, AnItemThatGoesAwayCancelsItsUploadAndRemovesItsFile)
{
    transport().setHolding(true);
    auto upload = item();
    upload->startUpload();
    const auto path = upload->aImagePath();
    // The list holds a shared pointer too, so it must be cleared before reset() lets the item be
    // destroyed.
    list->clear();
    upload.reset();
    // Destroying the item cancels its held request and removes its file.
    EXPECT_EQ(transport().cancelledCount(), 1u);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(AttachmentItemTest, TheSynchronousDeleteIsBoundedAndReportsEachOutcome)
{
    struct Case {
        const char* name;
        FakeReply reply;
        bool gone;
        std::optional<std::string> alert;
    };
    // Unlike the upload's HTTP 500 message, a failed delete's server-error message has no warning
    // that the action may have been done.
    const Case cases[] = {
        { "deleted", FakeReply::json(R"({"success":true})"), true, std::nullopt },
        { "refused", FakeReply::json(R"({"success":false,"message":"Not yours."})"), false, "Not yours." },
        { "unreadable", FakeReply::text("<html>"), false, CQAttachmentItem::kParseErrorMessage },
        { "unreachable", FakeReply::connectionFailure("Could not connect", false), false,
            "Connection error: Could not connect" },
        { "server error", FakeReply::text("<html>Bad Gateway</html>", "text/html", 502), false,
            "The server had an error (HTTP 502)." },
    };
    transport().replyToCommand("upload_attachment", FakeReply::json(R"({"success":true,"data":{"attachmentid":88}})"));
    for (const auto& c : cases) {
        // Delete replies are queued in case order, one per case, and each case's doDelete takes
        // the next one.
        transport().replyToCommand("delete_attachment", c.reply);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events->seen.clear();
        transport().clearRequests();
        auto upload = item();
        upload->startUpload();
        runUntilIdle();
        ASSERT_TRUE(upload->attachmentIDText());

        // doDelete returns whether the row is gone: true only for a success reply.
        EXPECT_EQ(upload->doDelete(), c.gone);
        const auto deletes = transport().requestsFor("delete_attachment");
        ASSERT_EQ(deletes.size(), 1u);
        const auto& sent = deletes[0];
        EXPECT_TRUE(sent.synchronous);
        // The per-request timeout and the total synchronous wait are both kDeleteTimeout, so a
        // stalled server cannot block the caller longer than that.
        EXPECT_EQ(sent.timeoutSeconds, CQAttachmentItem::kDeleteTimeout);
        EXPECT_EQ(sent.totalTimeoutSeconds, CQAttachmentItem::kDeleteTimeout) << "the whole wait is bounded";
        // Field order: cqp, cqv, cmd, then attachmentid, forumid, threadid and poststarttime last.
        EXPECT_EQ(form(sent), (std::vector<std::pair<std::string, std::string>> { { "cqp", "ip" },
                                  { "cqv", kit::Bundle::main().shortVersion() }, { "cmd", "delete_attachment" },
                                  { "attachmentid", "88" }, { "forumid", "7" }, { "threadid", "31" }, { "poststarttime", "1700000000" } }));
        // On a failed delete, the last callback is still the upload's finish, because no delete
        // callback is fired.
        EXPECT_EQ(events->seen.back(), c.gone ? "deleted" : "finish 88") << "a kept row hears nothing";
        if (c.alert) {
            ASSERT_TRUE(window().topAlert());
            EXPECT_EQ(window().topAlert()->message(), *c.alert);
            ASSERT_TRUE(pressAlertButton("OK"));
            // After a failed delete the item keeps id 88.
            EXPECT_EQ(upload->attachmentIDText(), "88") << "the picture still goes out with the post";
            EXPECT_EQ(events->seen.back(), "finish 88") << "closing a delete's alert removes nothing";
        } else {
            EXPECT_FALSE(window().topAlert());
        }
    }
}

}
