/*
 * Tests how LKStyledText lays out a parsed body at a width and font, and how it loads the pictures
 * the body names through the shared image cache and the fixture's fake transport. Showing the text
 * in a label drives the loading. A layout starts requests for missing pictures, and dropping the
 * text from the label, or destroying the label, cancels them. Replies then update the image nodes
 * and redisplay the label. The shown() helper builds a text with seed 7, hands it to the label,
 * then sets the width. fetches() counts requests to the picture host, so tests can prove each
 * picture is asked for once.
 */
#include "kit/ui/ImageFixture.h"

#include "styledtext/LKStyledImageNode.h"
#include "styledtext/LKStyledText.h"

#include "kit/base/Json.h"
#include "kit/base/NotificationCenter.h"
#include "kit/ui/Display.h"
#include "kit/ui/StyledFrame.h"
#include "kit/ui/StyledTextLabel.h"
#include "kit/ui/StyledTextNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using cq::LKStyledText;
using cqtest::FakeReply;

class LKStyledTextTest : public ImageFixture {
protected:
    // Two images with different addresses, so a layout of this body should lead to exactly two
    // requests.
    static constexpr const char* kBody = R"(Look: <img src="http://f.example/a.png"/> and <img src="http://f.example/b.png"/>)";

    // A text shown by a label, as a cell shows it.
    std::shared_ptr<LKStyledText> shown(std::string_view body = kBody)
    {
        // The flags are on, the seed is 7, and the image map and remaining arguments are empty.
        // The label gets the text before the width is set.
        auto text = LKStyledText::textFromXHTML(body, true, true, 7, {}, {}, {}, {});
        label->setText(text);
        text->setWidth(300);
        return text;
    }
    std::size_t fetches() const
    {
        std::size_t n = 0;
        // Adding the bool counts one for each request to f.example. The cast is needed because
        // transport() is not const.
        for (const auto& r : const_cast<LKStyledTextTest*>(this)->transport().requests()) n += r.url.find("f.example") != std::string::npos;
        return n;
    }

    std::shared_ptr<kit::StyledTextLabel> label = std::make_shared<kit::StyledTextLabel>();
};

// Layout is cached per width and font. Setting the same width keeps the same layout object, and a
// new width or font marks it stale. With the 10-point font a line is 12 high, so the six words
// wrap into three lines (36) at width 60 and fit on one line (12) at 1000. The 20-point font gives
// 24.
TEST_F(LKStyledTextTest, LayoutIsKeptUntilTheWidthOrFontChanges)
{
    auto text = LKStyledText::textFromXHTML("one two three four five six");
    text->setFont(kit::Font::system(10));
    text->setWidth(60);
    EXPECT_TRUE(text->needsLayout());
    EXPECT_EQ(text->height(), 36); // three lines of 12
    const auto* layout = text->layout();
    text->setWidth(60);
    EXPECT_EQ(text->layout(), layout);
    text->setWidth(1000);
    EXPECT_TRUE(text->needsLayout());
    EXPECT_EQ(text->height(), 12);
    text->setFont(kit::Font::system(20));
    EXPECT_EQ(text->height(), 24);
    EXPECT_EQ(text->description(), "one two three four five six");
}

TEST_F(LKStyledTextTest, TheHeightIsRoundedUpToAWholePoint)
{
    auto text = LKStyledText::textFromXHTML("x");
    text->setFont(kit::Font::system(11)); // a line of 13.2
    // The 13.2-point line height is rounded up to 14, not to the nearest 13.
    EXPECT_EQ(text->height(), 14);
}

TEST_F(LKStyledTextTest, MissingPicturesAreAskedForOnceEachAcrossRelayouts)
{
    // Holding keeps every request pending, so both pictures stay missing across the relayout.
    transport().setHolding(true);
    auto text = shown();
    text->height();
    runUntilIdle();
    EXPECT_EQ(text->imageRequestCount(), 2u);
    EXPECT_EQ(fetches(), 2u);

    // A new width lays the text out again; the pictures still missing keep
    // their one request each.
    text->setWidth(200);
    EXPECT_TRUE(text->needsLayout());
    text->height();
    runUntilIdle();
    EXPECT_EQ(text->imageRequestCount(), 2u);
    EXPECT_EQ(fetches(), 2u);

    kit::Display::take();
    transport().replyToURL("http://f.example/a.png", FakeReply::text(squarePng(), "image/png"));
    transport().replyToURL("http://f.example/b.png", FakeReply::text(squarePng(), "image/png"));
    transport().releaseAllHeld();
    runUntilIdle();
    EXPECT_EQ(text->imageRequestCount(), 0u);
    EXPECT_EQ(label->displayCount(), 2);
    EXPECT_TRUE(kit::Display::take()); // the screen is drawn again with them
    // Once both pictures have arrived, no request is outstanding and no image is left listed as
    // invalid.
    EXPECT_TRUE(text->invalidImages().empty());
}

TEST_F(LKStyledTextTest, APictureInTheCacheIsShownAtOnceWithoutARequest)
{
    // In the cache when the body is read: the node has it from the start.
    kit::ImageCache::shared().storeImage(square(), "http://f.example/a.png");
    auto early = shown(R"(<img src="http://f.example/a.png"/>)");
    EXPECT_TRUE(static_cast<const kit::StyledImageNode*>(early->rootNode()->nextSibling())->image());
    early->height();
    EXPECT_EQ(label->displayCount(), 0);

    // In the cache by the time it is laid out: taken then, and drawn again.
    auto late = LKStyledText::textFromXHTML(R"(<img src="http://f.example/b.png"/>)", true, true, 7, {}, {}, {}, {});
    kit::ImageCache::shared().storeImage(square(), "http://f.example/b.png");
    kit::Display::take();
    label->setText(late);
    EXPECT_TRUE(kit::Display::take()); // a new text is drawn
    late->height();
    EXPECT_TRUE(static_cast<const kit::StyledImageNode*>(late->rootNode()->nextSibling())->image());
    // The cached picture is taken during layout, which redisplays the label once without any
    // network request.
    EXPECT_EQ(label->displayCount(), 1);
    runUntilIdle();
    EXPECT_EQ(fetches(), 0u);
    EXPECT_EQ(late->imageRequestCount(), 0u);
}

TEST_F(LKStyledTextTest, APictureThatFailsShowsTheBrokenImageAndIsNotAskedForAgain)
{
    // The broken-image picture is written into the fixture's resources, so a failed fetch has
    // something to show.
    std::filesystem::create_directories(resources_ / "Loomkit.bundle" / "images");
    write(resources_ / "Loomkit.bundle" / "images" / "brokenImage.png", squarePng());
    transport().replyToURL("http://f.example/a.png", FakeReply::text("gone", "text/plain", 404));
    auto text = shown(R"(<img src="http://f.example/a.png"/>)");
    text->height();
    runUntilIdle();
    const auto* node = static_cast<const kit::StyledImageNode*>(text->layout()->frames().front().node);
    ASSERT_TRUE(node->image());
    // Width 4 shows the node holds the broken-image file written above, not nothing.
    EXPECT_EQ(node->image()->width(), 4);
    EXPECT_EQ(label->displayCount(), 1);

    // A relayout at a new width leaves the failed picture alone: still one fetch in all.
    text->setWidth(250);
    text->height();
    runUntilIdle();
    EXPECT_EQ(fetches(), 1u);
}

TEST_F(LKStyledTextTest, ATextNobodyShowsStopsLoading)
{
    transport().setHolding(true);
    auto text = shown();
    text->height();
    runUntilIdle();
    ASSERT_EQ(text->imageRequestCount(), 2u);

    // Removing the text from the label cancels both requests on the transport and leaves both
    // pictures listed as invalid.
    label->setText(nullptr);
    EXPECT_EQ(text->imageRequestCount(), 0u);
    EXPECT_EQ(text->invalidImages().size(), 2u);
    EXPECT_EQ(transport().cancelledCount(), 2u);

    // Shown again, it asks again.
    label->setText(text);
    // Handing the text to a label again restarts both requests at once, without waiting for a new
    // layout.
    EXPECT_EQ(text->imageRequestCount(), 2u);
}

TEST_F(LKStyledTextTest, ADestroyedTextOrLabelHearsNothingMore)
{
    transport().setHolding(true);
    auto text = shown();
    text->height();
    runUntilIdle();
    label.reset();
    EXPECT_EQ(text->imageRequestCount(), 0u) << "the label's going stops the loading";

    label = std::make_shared<kit::StyledTextLabel>();
    label->setText(text);
    EXPECT_EQ(text->imageRequestCount(), 2u);
    // The weak pointer proves below that the text is really freed while a request is still held.
    std::weak_ptr<LKStyledText> gone = text;
    label->setText(nullptr);
    label->setText(text);
    text.reset();
    label.reset();
    EXPECT_TRUE(gone.expired());
    transport().replyToURL("http://f.example/a.png", FakeReply::text(squarePng(), "image/png"));
    transport().releaseAllHeld();
    // The held reply is delivered after both the text and the label are gone.
    runUntilIdle(); // nothing reaches the freed text (the sanitizer watches)
}

TEST_F(LKStyledTextTest, ATappedPictureTellsTheScreenOfItsSeedWhichImageToShow)
{
    auto text = LKStyledText::textFromXHTML(R"(<img src="http://f/full.jpg"/><img src="http://f/other.jpg"/><img/>)", true, true, 7,
        *kit::Json::parse(R"([{"img": "http://f/full.jpg", "tmb": "http://f/tmb.jpg"}])"), {}, {}, {});
    std::vector<std::string> shownImages;
    auto token = kit::NotificationCenter::defaultCenter().addObserver("imageThumbnailClicked-7",
        [&](const kit::Notification& n) { shownImages.push_back(n.object.stringValue()); });
    for (const kit::StyledNode* n = text->rootNode(); n; n = n->nextSibling())
        if (n->kind() == kit::StyledNode::Kind::Image) static_cast<const cq::LKStyledImageNode*>(n)->performDefaultAction();
    // A tap posts "imageThumbnailClicked-" plus the seed, with the full image's address. The
    // mapped image names full.jpg, the unmapped one names its own address, and the image without
    // src posts nothing, so there are two entries for three images.
    EXPECT_EQ(shownImages, (std::vector<std::string> { "http://f/full.jpg", "http://f/other.jpg" }));
}

TEST_F(LKStyledTextTest, TextAddedLaterIsLaidOut)
{
    auto text = LKStyledText::textWithURLs("see http://x.example");
    text->setFont(kit::Font::system(10));
    text->setWidth(0);
    // Frames are counted at width 0 before anything is added.
    const double before = text->layout()->frames().size();
    text->addText(" more");
    auto quote = std::make_unique<kit::StyledElement>(kit::StyledNode::Kind::Block, "quoted0");
    text->addChild(std::move(quote));
    // Adding text and a child after layout marks the layout stale, so the new layout has more
    // frames.
    EXPECT_GT(text->layout()->frames().size(), before);
    // The description holds only the text, so the empty quoted0 block adds nothing, but a lookup
    // by class name still finds it.
    EXPECT_EQ(text->description(), "see http://x.example more");
    EXPECT_TRUE(text->getElementByClassName("quoted0"));
    EXPECT_FALSE(text->getElementByClassName("quoted1"));
}

}
