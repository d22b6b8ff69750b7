/*
 * Builds styled texts from post markup or plain text through LKStyledTextParser, keeps the node
 * tree, lays it out on demand and fetches the pictures that layout finds without an image. Height,
 * hit testing and drawing all go through layoutIfNeeded, which rebuilds the layout only after
 * setNeedsLayout has dropped it. Pictures move from invalidImages_ and waiting_ into requests_ and
 * requested_ when their requests start, and move back when those requests are cancelled. The
 * request callbacks remove finished entries and ask the delegate to redraw. Loading needs both a
 * live delegate and ownership of the text by a shared_ptr.
 */
#include "styledtext/LKStyledText.h"

#include "styledtext/LKStyledTextParser.h"

#include "kit/ui/ImageCache.h"
#include "kit/ui/ImageLoader.h"
#include "kit/ui/ImageRequest.h"
#include "kit/ui/StyleSheet.h"
#include "kit/ui/StyledElement.h"
#include "kit/ui/StyledImageNode.h"
#include "kit/ui/StyledTextNode.h"

#include <algorithm>
#include <cmath>

namespace cq {

namespace {

std::shared_ptr<LKStyledText> fromParser(LKStyledTextParser& parser)
{
    // No root node means the markup yielded nothing, so callers get null rather than an empty
    // text.
    if (!parser.rootNode()) return nullptr;
    return std::make_shared<LKStyledText>(parser.takeTree());
}

// A box with a side of 0 takes the picture's size, so its arrival moves lines.
bool sizedByPicture(const kit::StyledImageNode& node)
{
    return node.width() <= 0 || node.height() <= 0;
}

}

std::shared_ptr<LKStyledText> LKStyledText::textFromXHTML(std::string_view html, bool lineBreaks, bool URLs, std::uint32_t seed,
    const kit::Value& cqImages, const std::string& viglinkSubID, const std::string& viglinkAPIKey, const std::string& forumURL)
{
    LKStyledTextParser parser;
    parser.setParseLineBreaks(lineBreaks);
    parser.setParseURLs(URLs);
    parser.setSeed(seed);
    parser.setCQImages(cqImages);
    parser.setViglinkSubID(viglinkSubID);
    parser.setViglinkAPIKey(viglinkAPIKey);
    parser.setForumURL(forumURL);
    parser.parseXHTML(html);
    return fromParser(parser);
}

std::shared_ptr<LKStyledText> LKStyledText::textFromXHTML(std::string_view html, bool lineBreaks, bool URLs)
{
    // Seed 0 and empty affiliate settings: with an empty sub-id, rewriteLink returns every href
    // unchanged.
    return textFromXHTML(html, lineBreaks, URLs, 0, {}, {}, {}, {});
}

std::shared_ptr<LKStyledText> LKStyledText::textFromXHTML(std::string_view html)
{
    return textFromXHTML(html, false, true);
}

std::shared_ptr<LKStyledText> LKStyledText::textWithURLs(std::string_view text, bool lineBreaks)
{
    LKStyledTextParser parser;
    parser.setParseLineBreaks(lineBreaks);
    parser.setParseURLs(true);
    parser.parseText(text);
    return fromParser(parser);
}

std::shared_ptr<LKStyledText> LKStyledText::textWithURLs(std::string_view text)
{
    return textWithURLs(text, false);
}

LKStyledText::LKStyledText(kit::StyledTree tree)
    : tree_(std::move(tree))
{
}

LKStyledText::~LKStyledText()
{
    // Runs while the object still exists; the loader was handed a weak listener, which has already
    // expired by now.
    stopLoadingImages();
}

void LKStyledText::addChild(std::unique_ptr<kit::StyledNode> node)
{
    // A null node is ignored and leaves the layout in place.
    if (!node) return;
    // The tree takes ownership before the node is linked at the end of the top-level chain, and
    // any change drops the layout.
    tree_.append(tree_.adopt(std::move(node)));
    setNeedsLayout();
}

void LKStyledText::addText(std::string text)
{
    addChild(std::make_unique<kit::StyledTextNode>(std::move(text)));
}

const kit::StyledElement* LKStyledText::getElementByClassName(const std::string& name) const
{
    // Only top-level elements are asked; text and line-break nodes are skipped, and the first
    // match in chain order wins.
    for (const kit::StyledNode* n = tree_.first(); n; n = n->nextSibling()) {
        if (!n->isElement()) continue;
        if (auto found = static_cast<const kit::StyledElement*>(n)->elementByClassName(name)) return found;
    }
    return nullptr;
}

kit::Font LKStyledText::font() const
{
    // The global sheet is read on every call, so until setFont is called the font follows the
    // sheet.
    return font_ ? *font_ : kit::StyleSheet::global()->font();
}

void LKStyledText::setFont(kit::Font font)
{
    // The first setFont always forces a new layout, even when the font equals the sheet's; later
    // calls do so only when the font differs.
    if (font_ && *font_ == font) return;
    font_ = std::move(font);
    setNeedsLayout();
}

void LKStyledText::setWidth(double width)
{
    // Compared exactly: 300.0 then 300.0 keeps the layout, while 300.0 then 300.5 drops it.
    if (width == width_) return;
    width_ = width;
    setNeedsLayout();
}

void LKStyledText::setNeedsLayout()
{
    // Height is valid only with a layout: it is zeroed here and recomputed by the next runLayout.
    layout_.reset();
    height_ = 0;
}

double LKStyledText::height()
{
    layoutIfNeeded();
    return height_;
}

const kit::StyledLayout* LKStyledText::layout()
{
    layoutIfNeeded();
    return layout_.get();
}

const kit::StyledFrame* LKStyledText::rootFrame()
{
    layoutIfNeeded();
    // layoutIfNeeded always leaves a layout, so only an empty frame list yields null.
    return layout_->frames().empty() ? nullptr : &layout_->frames().front();
}

void LKStyledText::layoutIfNeeded()
{
    if (layout_) return;
    runLayout();
    // A picture the cache held may size its box: lay out once more with it.
    if (startRequests()) runLayout();
}

void LKStyledText::runLayout()
{
    kit::StyledLayout::Options options;
    options.width = width_;
    options.font = font();
    options.textColor = kit::StyleSheet::global()->textColor();
    layout_ = std::make_unique<kit::StyledLayout>(std::move(options));
    layout_->layout(tree_.first());
    // Rounded up to whole points after taking off 1e-9, so float noise adds no point: 20.3 gives
    // 21, 20.0000000001 gives 20.
    height_ = std::ceil(layout_->height() - 1e-9);
    // Each image node the layout found without a picture is queued; wait skips duplicates and
    // nodes already requested.
    for (auto* node : layout_->invalidImages()) wait(node);
}

const kit::StyledFrame* LKStyledText::hitTest(kit::Point point)
{
    return layout()->hitTest(point);
}

const kit::StyledFrame* LKStyledText::getFrameForNode(const kit::StyledNode& node)
{
    return layout()->frameForNode(node);
}

void LKStyledText::drawAtPoint(kit::Point point, kit::StyledPainter& painter, bool)
{
    layout()->draw(point, painter);
}

void LKStyledText::setDelegate(std::weak_ptr<kit::StyledTextDelegate> delegate)
{
    // The same owner is the same delegate, even one that is going away.
    if (!delegate.owner_before(delegate_) && !delegate_.owner_before(delegate)) return;
    delegate_ = std::move(delegate);
    // This also runs for an empty delegate, in which case startRequests cancels every running
    // request.
    loadImages();
}

std::string LKStyledText::description() const
{
    std::string out;
    for (const kit::StyledNode* n = tree_.first(); n; n = n->nextSibling()) n->appendText(out);
    return out;
}

// Pictures

void LKStyledText::wait(kit::StyledImageNode* node)
{
    // A node is queued once: nodes that have an image, have a running request, or are already in
    // waiting_ (insert reports false) are dropped.
    if (!node->needsImage() || requested_.contains(node) || !waiting_.insert(node).second) return;
    invalidImages_.push_back(node);
}

void LKStyledText::loadImages()
{
    const bool resized = startRequests();
    // A cached picture that sizes its box changes the lines, so the layout is dropped and the next
    // query lays out again.
    if (resized) setNeedsLayout();
}

bool LKStyledText::startRequests()
{
    auto delegate = delegate_.lock();
    // The loader gets a weak listener made from the shared owner, so a text not held by a
    // shared_ptr stops loading, just as it does without a delegate.
    auto self = std::dynamic_pointer_cast<LKStyledText>(weak_from_this().lock());
    if (!delegate || !self) {
        stopLoadingImages();
        return false;
    }
    bool fromCache = false;
    bool resized = false;
    // The waiting list is taken whole and both queues are emptied; the clear is needed because a
    // moved-from vector is left unspecified.
    const auto waiting = std::move(invalidImages_);
    invalidImages_.clear();
    waiting_.clear();
    const std::weak_ptr<kit::ImageRequestDelegate> listener = std::static_pointer_cast<kit::ImageRequestDelegate>(self);
    for (auto* node : waiting) {
        // Since it was queued, a node may have gained a picture or a request.
        if (!node->needsImage() || requested_.contains(node)) continue;
        if (auto picture = kit::ImageCache::shared().imageForURL(node->URL(), false)) {
            node->setImage(std::move(picture));
            fromCache = true;
            resized = resized || sizedByPicture(*node);
            continue;
        }
        // Decoded for its box, where it has one: a photo thread's pictures
        // are not kept at the screen's size in every post.
        kit::ImageBox box;
        // The box stays default for picture-sized nodes; otherwise each side is rounded up, so
        // 120.2 by 80 asks for 121 by 80.
        if (!sizedByPicture(*node))
            box = { static_cast<int>(std::ceil(node->width())), static_cast<int>(std::ceil(node->height())) };
        auto request = kit::ImageLoader::shared()->load(node->URL(), listener, nullptr, box);
        const kit::ImageRequest* key = request.get();
        // Keyed by the raw request pointer, which the callbacks pass back by reference; the
        // shared_ptr in the entry keeps the request alive.
        requests_.emplace(key, std::make_pair(std::move(request), node));
        requested_.insert(node);
    }
    // Cached pictures are already set, so the delegate is asked to redraw once for all of them.
    if (fromCache) delegate->styledTextNeedsDisplay(*this);
    return resized;
}

void LKStyledText::stopLoadingImages()
{
    // Cancelling reports back into requests_: walk a copy.
    auto running = std::move(requests_);
    requests_.clear();
    requested_.clear();
    for (auto& [key, entry] : running) {
        // Each picture returns to waiting (requested_ was emptied first, so wait accepts it)
        // before its request is cancelled; the local map keeps the request alive during cancel.
        wait(entry.second);
        entry.first->cancel();
    }
}

kit::StyledImageNode* LKStyledText::finishRequest(const kit::ImageRequest& request)
{
    auto it = requests_.find(&request);
    // Unknown requests, such as those already removed by stopLoadingImages, give null, and the
    // callbacks then do nothing.
    if (it == requests_.end()) return nullptr;
    kit::StyledImageNode* node = it->second.second;
    requests_.erase(it);
    requested_.erase(node);
    return node;
}

void LKStyledText::pictureArrived(kit::StyledImageNode& node)
{
    // Only a picture-sized box needs new lines; a fixed box just redraws.
    if (sizedByPicture(node)) setNeedsLayout();
    if (auto delegate = delegate_.lock()) delegate->styledTextNeedsDisplay(*this);
}

void LKStyledText::imageRequestDidFinishLoad(kit::ImageRequest& request)
{
    auto* node = finishRequest(request);
    if (!node) return;
    node->setImage(request.image());
    pictureArrived(*node);
}

void LKStyledText::imageRequestDidFailLoad(kit::ImageRequest& request)
{
    auto* node = finishRequest(request);
    if (!node) return;
    // A failed picture shows the broken-image picture from the cache and is marked as failed.
    node->setImage(kit::ImageCache::shared().imageForURL(kBrokenImageURL, false));
    node->setLoadFailed(true);
    pictureArrived(*node);
}

void LKStyledText::imageRequestDidCancelLoad(kit::ImageRequest& request)
{
    // Only the bookkeeping is cleared: the node gets no picture and is not queued again here.
    finishRequest(request);
}

}
