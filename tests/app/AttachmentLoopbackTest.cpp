/*
 * Sends a picture attachment through a real upload and delete against a locally started sample
 * forum. It checks the delegate callbacks in order and the row count in the forum's uploads table.
 */
#include "SampleForum.h"
#include "support/ScreenTest.h"

#include "core/CQFormDataRequest.h"
#include "core/DataManager.h"
#include "composer/CQAttachmentItem.h"

#include "kit/base/Bundle.h"
#include "kit/base/RunLoop.h"
#include "kit/base/TemporaryFile.h"
#include "kit/net/HttpClient.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <fstream>

namespace {

// Picture bytes, decoded into an image and also written to the temporary file that is uploaded.
const char kPng[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\xda\x63\xf8\xcf\xc0\x00\x00\x03\x01\x01\x00\xf7\x03\x41\x43\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

// Records each delegate callback by name, in order, so the test can compare the whole sequence.
struct Finished : cq::CQAttachmentItemDelegate {
    std::vector<std::string> seen;
    void attachmentItemDidFinishUpload(cq::CQAttachmentItem&) override { seen.push_back("finish"); }
    void attachmentItemDidError(cq::CQAttachmentItem&) override { seen.push_back("error"); }
    void attachmentItemDidDelete(cq::CQAttachmentItem&, bool duringUpload) override { seen.push_back(duringUpload ? "cancelled" : "deleted"); }
};

// The client's real upload and delete, over curl, against the sample forum.
class AttachmentLoopbackTest : public cqtest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        forum.start(0);
        kit::HttpClient::shared().setTransport(nullptr);
        auto& hub = cq::DataManager::sharedDataManager();
        // Registers the sample forum under id 7 and makes it current; the item and the uploads
        // query use the same id.
        ASSERT_TRUE(hub.cacheForumInfo(7, "Sample", forum.forumURL(), std::nullopt, std::nullopt));
        hub.setCurrentForumID(7);

        // Logs in synchronously; the assertion prints the response, so a failed login shows why.
        auto login = cq::CQFormDataRequest::requestWithURL(forum.forumURL() + "/colloquo/request.php");
        login->setPostValue("cmd", "login");
        login->setPostValue("username", forum.account().first);
        login->setPostValue("password", forum.account().second);
        login->startSynchronous();
        ASSERT_NE(login->responseString().find("\"authenticated\":true"), std::string::npos) << login->responseString();
    }

    void TearDown() override
    {
        ScreenTest::TearDown();
        forum.stop();
    }

    int storedUploads()
    {
        return forum.withDatabase([](sample::SampleDatabase& db) {
            // Counts rows for forum 7 and thread 6, the ids the item is created with.
            return db.connection().execAndGet("SELECT count(*) FROM uploads WHERE forum_id = 7 AND thread_id = 6").getInt();
        });
    }

    sample::SampleForum forum;
    std::shared_ptr<Finished> events = std::make_shared<Finished>();
};

TEST_F(AttachmentLoopbackTest, APictureIsUploadedThenDeletedWithoutTheMainLoop)
{
    // Subtracting one leaves out the string literal's terminating NUL.
    const kit::Bytes bytes(kPng, kPng + sizeof kPng - 1);
    auto picture = kit::Image::decode(bytes);
    auto item = cq::CQAttachmentItem::itemWithImage(*picture, kit::TemporaryFile::write(bytes, "image-", ".png"), 7, 6, 1700000000);
    const auto path = item->aImagePath();
    item->setDelegate(events);
    item->startUpload();
    // Turns the main loop until a callback has been recorded, failing after the limit of 20 passed
    // to runUntil.
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return !events->seen.empty(); }, 20));
    ASSERT_EQ(events->seen, (std::vector<std::string> { "finish" })) << describeScreens();
    ASSERT_TRUE(item->attachmentIDText());
    EXPECT_EQ(storedUploads(), 1);
    // The temporary picture file is removed once the upload succeeds.
    EXPECT_FALSE(std::filesystem::exists(path));

    // The delete blocks, and gets its answer without the loop turning.
    EXPECT_TRUE(item->doDelete());
    // back() is checked because seen already holds "finish".
    EXPECT_EQ(events->seen.back(), "deleted");
    EXPECT_EQ(storedUploads(), 0);
}

}
