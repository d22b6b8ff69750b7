#pragma once

#include "kit/base/Value.h"
#include "kit/ui/ImageRequestDelegate.h"
#include "kit/ui/StyledLayout.h"
#include "kit/ui/StyledText.h"
#include "kit/ui/StyledTree.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kit {
class ImageRequest;
class StyledElement;
class StyledImageNode;
class StyledPainter;
}

namespace cq {

// The laid-out form of one post body, private-message body or likes text.
// It owns its node tree, lays it out lazily in its width and font (the
// layout kept until either changes), and loads the pictures the layout met
// without one: the image cache first, else one request per picture through
// the shared image loader, decoded for the picture's box, the broken-image
// picture when that fails. Its
// delegate (the label showing it) hears when a picture arrived.
//
// A post cell uses it like this:
//
//     auto body = LKStyledText::textFromXHTML(post["text"].stringValue(), true, true, seed,
//         post["cq_images"], hub.viglinkSubID(), hub.viglinkAPIKey(), forumURL);
//     body->setFont(kit::Font::system(14));
//     body->setWidth(width - 30);
//     double rowHeight = body->height() + 100;
//     label->setText(body); // a kit::StyledTextLabel in the cell
class LKStyledText : public kit::StyledText, public kit::ImageRequestDelegate {
public:
    static constexpr const char* kBrokenImageURL = "bundle://Loomkit.bundle/images/brokenImage.png";

    // Post bodies, likes texts and private messages: the whole parser
    // configuration. Null when the body yields no node.
    static std::shared_ptr<LKStyledText> textFromXHTML(std::string_view html, bool lineBreaks, bool URLs, std::uint32_t seed,
        const kit::Value& cqImages, const std::string& viglinkSubID, const std::string& viglinkAPIKey, const std::string& forumURL);
    static std::shared_ptr<LKStyledText> textFromXHTML(std::string_view html, bool lineBreaks, bool URLs);
    // Line breaks off, links on.
    static std::shared_ptr<LKStyledText> textFromXHTML(std::string_view html);
    // Plain text, links on.
    static std::shared_ptr<LKStyledText> textWithURLs(std::string_view text, bool lineBreaks);
    static std::shared_ptr<LKStyledText> textWithURLs(std::string_view text);

    explicit LKStyledText(kit::StyledTree tree = {});
    ~LKStyledText() override;

    const kit::StyledTree& tree() const { return tree_; }
    const kit::StyledNode* rootNode() const override { return tree_.first(); }
    // Appended at the end of the top-level chain.
    void addChild(std::unique_ptr<kit::StyledNode> node);
    void addText(std::string text);
    // The first element of the top-level chain, or inside one, with the class name.
    const kit::StyledElement* getElementByClassName(const std::string& name) const;

    // The base font: the style sheet's until one is set.
    kit::Font font() const override;
    bool hasFont() const { return font_.has_value(); }
    void setFont(kit::Font font) override;
    double width() const override { return width_; }
    void setWidth(double width) override;
    double height() override;
    const kit::StyledLayout* layout() override;
    // The first frame, laid out first when needed; null for an empty text.
    const kit::StyledFrame* rootFrame();
    bool needsLayout() const override { return !layout_; }
    void setNeedsLayout() override;

    const kit::StyledFrame* hitTest(kit::Point point) override;
    const kit::StyledFrame* getFrameForNode(const kit::StyledNode& node) override;
    // Every frame to the painter, moved to the point; the highlight changes nothing.
    void drawAtPoint(kit::Point point, kit::StyledPainter& painter, bool highlighted = false);

    std::shared_ptr<kit::StyledTextDelegate> delegate() const { return delegate_.lock(); }
    // A new delegate starts the loading of pictures; none stops it.
    void setDelegate(std::weak_ptr<kit::StyledTextDelegate> delegate) override;

    std::string description() const override;

    // Pictures the layout met without an image, waiting for a request.
    const std::vector<kit::StyledImageNode*>& invalidImages() const { return invalidImages_; }
    std::size_t imageRequestCount() const { return requests_.size(); }
    // Starts a request for each waiting picture that has none (with a
    // delegate; without one, stops them all).
    void loadImages();
    // Cancels the running requests; their pictures wait again.
    void stopLoadingImages();

    void imageRequestDidFinishLoad(kit::ImageRequest& request) override;
    void imageRequestDidFailLoad(kit::ImageRequest& request) override;
    void imageRequestDidCancelLoad(kit::ImageRequest& request) override;

private:
    void layoutIfNeeded();
    void runLayout();
    // Answers whether a picture from the cache changes its box.
    bool startRequests();
    void wait(kit::StyledImageNode* node);
    kit::StyledImageNode* finishRequest(const kit::ImageRequest& request);
    void pictureArrived(kit::StyledImageNode& node);

    kit::StyledTree tree_;
    std::unique_ptr<kit::StyledLayout> layout_;
    std::optional<kit::Font> font_;
    double width_ = 0;
    double height_ = 0;
    // A body may hold thousands of pictures: waiting ones and running
    // requests are found by hashing.
    std::vector<kit::StyledImageNode*> invalidImages_;
    std::unordered_set<const kit::StyledImageNode*> waiting_;
    std::unordered_map<const kit::ImageRequest*, std::pair<std::shared_ptr<kit::ImageRequest>, kit::StyledImageNode*>> requests_;
    std::unordered_set<const kit::StyledImageNode*> requested_;
    std::weak_ptr<kit::StyledTextDelegate> delegate_;
};

}
