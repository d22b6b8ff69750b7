#pragma once

#include "kit/base/Value.h"
#include "kit/ui/StyledTree.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kit {
class StyledElement;
class StyledNode;
}

namespace cq {

class LKStyledImageNode;

// Turns the HTML of a post body into a styled-node tree, on libxml2's
// event-driven parser (no validation, no network, no outside entities).
// Besides building the tree it holds block pictures back and sets each on a
// line of its own at the next element boundary or text, swaps a picture
// for its thumbnail from the plug-in's image map, rewrites links that leave
// the forum to the affiliate service's click address, turns newlines into
// line breaks (at most two in a row) and links bare "http://" addresses.
//
// One parser serves one text: configure it, parse once, take the tree.
//
//     LKStyledTextParser parser;
//     parser.setParseLineBreaks(true);
//     parser.setParseURLs(true);
//     parser.parseXHTML(body);
//     kit::StyledTree tree = parser.takeTree();
class LKStyledTextParser {
public:
    LKStyledTextParser() = default;
    LKStyledTextParser(const LKStyledTextParser&) = delete;
    LKStyledTextParser& operator=(const LKStyledTextParser&) = delete;

    bool parseLineBreaks() const { return parseLineBreaks_; }
    void setParseLineBreaks(bool on) { parseLineBreaks_ = on; }
    bool parseURLs() const { return parseURLs_; }
    void setParseURLs(bool on) { parseURLs_ = on; }
    // Copied into every "img" picture.
    std::uint32_t seed() const { return seed_; }
    void setSeed(std::uint32_t seed) { seed_ = seed; }
    // The plug-in's [{"img": full, "tmb": thumbnail}] pairs; null for none.
    const kit::Value& cqImages() const { return cqImages_; }
    void setCQImages(kit::Value images) { cqImages_ = std::move(images); }
    // The affiliate settings and the forum's base URL; empty for none.
    const std::string& viglinkSubID() const { return viglinkSubID_; }
    void setViglinkSubID(std::string id) { viglinkSubID_ = std::move(id); }
    const std::string& viglinkAPIKey() const { return viglinkAPIKey_; }
    void setViglinkAPIKey(std::string key) { viglinkAPIKey_ = std::move(key); }
    const std::string& forumURL() const { return forumURL_; }
    void setForumURL(std::string url) { forumURL_ = std::move(url); }

    // A whole body. Malformed markup is repaired first; whatever the XML
    // parser still could not read is kept as plain text.
    void parseXHTML(std::string_view html);
    // Plain text: line breaks and links as configured.
    void parseText(std::string_view text);

    // The head of the top-level chain; null when nothing was built.
    const kit::StyledNode* rootNode() const { return tree_.first(); }
    kit::StyledTree takeTree() { return std::move(tree_); }

    // The link's address as the tree keeps it: the href, or for a web
    // link that leaves the forum, the affiliate click address (https) when
    // the sub-id, the key, the forum's URL and the service's host are set.
    static std::string rewriteLink(const std::string& href, const std::string& subID, const std::string& apiKey,
        const std::string& forumURL, const std::string& affiliateHost);

private:
    struct Handlers;
    friend struct Handlers;

    void startElement(std::string_view name, const char* const* attributes);
    void characters(std::string_view text);
    void endElement(std::string_view name);

    void addNode(kit::StyledNode* node);
    void pushNode(kit::StyledElement* element);
    void popNode();
    void flushCharacters();
    void dumpImages();
    void parseURLs(std::string_view text);
    void addText(std::string_view text);
    void addLineBreak();
    LKStyledImageNode* makeBlockImage(const char* const* attributes);
    LKStyledImageNode* makeInlineImage(const char* const* attributes);

    bool parseLineBreaks_ = false;
    bool parseURLs_ = false;
    std::uint32_t seed_ = 0;
    kit::Value cqImages_;
    std::string viglinkSubID_;
    std::string viglinkAPIKey_;
    std::string forumURL_;

    kit::StyledTree tree_;
    kit::StyledElement* topElement_ = nullptr;
    std::string chars_;
    std::vector<kit::StyledElement*> stack_;
    // For each element the XML parser has open: whether it pushed a node.
    std::vector<bool> pushed_;
    std::vector<LKStyledImageNode*> imageStack_;
    int numLBs_ = 0;
};

}
