/*
 * Makes list-screen tables act on the links, buttons and pictures in a row's styled text when a
 * touch ends on them. install() registers a factory with the table-screen class, so table screens
 * made after it get this table. touchesEnded() first lets the base table handle the touch. It then
 * reads the label the base table left highlighted, acts on that label's highlighted node, and sets
 * launchingURL_ for the screen to read and clear.
 */
#include "core/LKTableView.h"

#include "kit/base/Log.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/StyledElement.h"
#include "kit/ui/StyledImageNode.h"
#include "kit/ui/StyledTextLabel.h"
#include "kit/ui/TableViewController.h"

namespace cq {

LKTableView::LKTableView(kit::Rect frame, kit::TableViewStyle style)
    : kit::TableView(frame, style)
{
}

void LKTableView::install()
{
    kit::TableViewController::setTableViewFactory(
        [](kit::Rect frame, kit::TableViewStyle style) { return std::make_shared<LKTableView>(frame, style); });
}

void LKTableView::touchesEnded(const std::vector<kit::Touch>& touches, const kit::TouchEvent& event)
{
    // A strong reference keeps this table alive until the method returns, whatever the base
    // handler or the opened content does to the table's owners.
    auto guard = weak_from_this().lock();
    kit::TableView::touchesEnded(touches, event);
    auto label = highlightedLabel();
    const kit::StyledNode* node = label ? label->highlightedNode() : nullptr;
    if (!node) return;
    // This is set before the node's kind is checked. A node of another kind, or a link or button
    // with an empty URL, still marks the tap as not meant for the row.
    launchingURL_ = true;
    // Post content is outside content: links open only through the
    // allow-list, so a "lk://" route or "javascript:" written in a post opens nothing.
    switch (node->kind()) {
    case kit::StyledNode::Kind::Link: {
        const std::string& url = static_cast<const kit::StyledElement*>(node)->URL();
        kit::Log::debug("Opening: " + url);
        if (!url.empty()) kit::Navigator::global()->openFromContent(url);
        break;
    }
    case kit::StyledNode::Kind::Button: {
        const std::string& url = static_cast<const kit::StyledElement*>(node)->URL();
        if (!url.empty()) kit::Navigator::global()->openFromContent(url);
        break;
    }
    case kit::StyledNode::Kind::Image:
        // Pictures run their own default action; they do not go through the navigator's
        // allow-list.
        static_cast<const kit::StyledImageNode*>(node)->performDefaultAction();
        break;
    default:
        break;
    }
}

}
