/*
 * Checks the thumbnail view's tap path. postTap posts a notification named after a seed, with the
 * view itself as the object, and addressForTapObject turns such an object back into the full-size
 * address to open. The second test tables which tap objects yield an address: a thumbnail with a
 * non-empty full-size address, or non-empty text. Anything else yields none.
 */
#include "rows/LKThumbViewWithDefault.h"

#include "kit/base/NotificationCenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using cq::LKThumbViewWithDefault;

class LKThumbViewWithDefaultTest : public ::testing::Test {
protected:
    // Each test starts and ends with a fresh default center, so observers registered here cannot
    // catch another test's posts.
    void SetUp() override { kit::NotificationCenter::resetDefault(); }
    void TearDown() override { kit::NotificationCenter::resetDefault(); }
};

TEST_F(LKThumbViewWithDefaultTest, ATapPostsTheSeedsImageNotificationWithTheThumbnailAsObject)
{
    auto thumb = std::make_shared<LKThumbViewWithDefault>();
    thumb->setThumbURL("https://forum.example.com/thumb/1.jpg");
    thumb->setDefaultURL("https://forum.example.com/full/1.jpg");
    EXPECT_EQ(thumb->thumbURL(), "https://forum.example.com/thumb/1.jpg");

    std::optional<kit::Notification> seen;
    int otherSeed = 0;
    auto token = kit::NotificationCenter::defaultCenter().addObserver("imageThumbnailClicked-4000000000",
        [&](const kit::Notification& n) { seen = n; });
    auto other = kit::NotificationCenter::defaultCenter().addObserver("imageThumbnailClicked-7",
        [&](const kit::Notification&) { ++otherSeed; });

    // 4000000000 is above the largest 32-bit signed int, so the first observer fires only if the
    // name carries the seed as unsigned; the seed-7 observer checks that no other name is posted.
    thumb->postTap(4000000000u);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->object.ref(), thumb);
    EXPECT_EQ(otherSeed, 0);
    // The notification's object alone leads back to the default URL, not to the thumbnail URL set
    // above.
    EXPECT_EQ(LKThumbViewWithDefault::addressForTapObject(seen->object), "https://forum.example.com/full/1.jpg");
}

TEST_F(LKThumbViewWithDefaultTest, ATapObjectLeadsToAnAddressOnlyWhenItCarriesOne)
{
    auto withoutDefault = std::make_shared<LKThumbViewWithDefault>();
    withoutDefault->setThumbURL("https://forum.example.com/thumb/2.jpg");
    auto emptyDefault = std::make_shared<LKThumbViewWithDefault>();
    emptyDefault->setDefaultURL("");
    auto plainView = std::make_shared<kit::View>();

    struct Case {
        const char* what;
        kit::Value object;
        std::optional<std::string> address;
    };
    // An empty default URL counts the same as none, as does empty text; a view that is not a
    // thumbnail and an empty value give no address either.
    const Case cases[] = {
        { "thumbnail without a full-size address", kit::Value(withoutDefault), std::nullopt },
        { "thumbnail with an empty address", kit::Value(emptyDefault), std::nullopt },
        { "address text", kit::Value("https://forum.example.com/img.png"), "https://forum.example.com/img.png" },
        { "empty text", kit::Value(""), std::nullopt },
        { "another view", kit::Value(plainView), std::nullopt },
        { "nothing", kit::Value(), std::nullopt },
    };
    for (const auto& c : cases) {
        // Labels any failure with the case's description.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LKThumbViewWithDefault::addressForTapObject(c.object), c.address);
    }
}

}
