#pragma once

#include "kit/ui/StyledElement.h"
#include "kit/ui/StyledNode.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kit {

// The nodes of one styled text: it owns every node and links them into a
// chain of top-level siblings, each element holding its children. Nodes
// are freed together, without walking the links.
class StyledTree {
public:
    StyledTree() = default;
    StyledTree(StyledTree&&) noexcept = default;
    StyledTree& operator=(StyledTree&&) noexcept = default;

    // A new node, owned by the tree and not yet linked.
    template<class T, class... Args>
    T* make(Args&&... args)
    {
        auto node = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = node.get();
        nodes_.push_back(std::move(node));
        return raw;
    }
    StyledNode* adopt(std::unique_ptr<StyledNode> node);

    // Links an unlinked node of this tree as the last child of `parent`, or
    // at the end of the top-level chain when `parent` is null.
    void append(StyledNode* node, StyledElement* parent = nullptr);

    // The head and tail of the top-level chain.
    StyledNode* first() const { return first_; }
    StyledNode* last() const { return last_; }
    bool empty() const { return first_ == nullptr; }
    std::size_t nodeCount() const { return nodes_.size(); }

    // The tree on one line, for tests and logs: texts in quotes, "/" for a
    // line break, elements as name.class[url](children):
    //   "Hi " b("there") / div.quoted0("q") a[http://x]("x") img[u.png 90x90]
    // (a picture shows its children only when it has any).
    std::string describe() const;
    static std::string describe(const StyledNode* first);

private:
    std::vector<std::unique_ptr<StyledNode>> nodes_;
    StyledNode* first_ = nullptr;
    StyledNode* last_ = nullptr;
};

}
