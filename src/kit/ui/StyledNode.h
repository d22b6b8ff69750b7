#pragma once

#include <cstdint>
#include <string>

namespace kit {

class StyledElement;

// One node of a styled text: a run of text, a line break, or an element
// that holds children (see StyledElement). Nodes are made and owned by a
// StyledTree; the links between them are plain pointers, so a long chain is
// freed without recursion.
class StyledNode {
public:
    enum class Kind : std::uint8_t { Text, LineBreak, Inline, Block, Bold, Italic, Link, Button, Image };

    explicit StyledNode(Kind kind)
        : kind_(kind)
    {
    }
    virtual ~StyledNode() = default;
    StyledNode(const StyledNode&) = delete;
    StyledNode& operator=(const StyledNode&) = delete;

    Kind kind() const { return kind_; }
    bool isElement() const { return kind_ >= Kind::Inline; }
    // Links, buttons and images answer a tap.
    bool isTappable() const { return kind_ == Kind::Link || kind_ == Kind::Button || kind_ == Kind::Image; }

    StyledNode* nextSibling() const { return next_; }
    StyledElement* parentNode() const { return parent_; }
    // This node or the nearest element above it that answers a tap, or null.
    const StyledNode* tappableAncestor() const;
    bool isDescendantOf(const StyledNode& ancestor) const;
    // The node after this one in document order (children first), staying
    // inside `scope` when it is given; null at the end. Walks without
    // recursion, so deep markup costs no stack.
    const StyledNode* nextInDocument(const StyledNode* scope = nullptr, bool intoChildren = true) const;

    // The node's plain text (an element's: its children's), without its siblings.
    void appendText(std::string& out) const;
    // The node's markup followed by its siblings'.
    std::string outerHTML() const;
    virtual void appendHTML(std::string& out) const;

protected:
    virtual void appendOwnText(std::string& out) const;

private:
    friend class StyledTree;
    friend class StyledElement;

    Kind kind_;
    StyledNode* next_ = nullptr;
    StyledElement* parent_ = nullptr;
};

}
