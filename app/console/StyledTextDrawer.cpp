#include "console/StyledTextDrawer.h"

#include "console/RenderContext.h"
#include "console/StyledTextLines.h"
#include "console/ViewRenderers.h"

#include "kit/ui/Navigator.h"
#include "kit/ui/StyledElement.h"
#include "kit/ui/StyledImageNode.h"
#include "kit/ui/StyledTextLabel.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TableViewDataSource.h"

#include <cmath>

namespace console {

namespace {

// What a numbered node leads to, for the frame's list of links.
std::string addressOf(const kit::StyledNode& node)
{
    if (node.isElement()) return static_cast<const kit::StyledElement&>(node).URL();
    return {};
}

std::optional<Drawing> drawLabel(kit::StyledTextLabel& label, int width, RenderContext& context)
{
    auto text = label.text();
    if (!text || !text->rootNode())
        return Drawing {};
    const auto& inset = label.contentInset();
    const int left = std::max(0, static_cast<int>(std::lround(inset.left / context.pointsPerColumn())));
    const int right = std::max(0, static_cast<int>(std::lround(inset.right / context.pointsPerColumn())));
    const int columns = std::max(1, width - left - right);

    auto self = std::static_pointer_cast<kit::StyledTextLabel>(label.shared_from_this());
    std::weak_ptr<kit::StyledTextLabel> weakLabel = self;
    std::weak_ptr<kit::StyledText> weakText = text;
    auto numbering = [&](const kit::StyledNode& node) -> int {
        const kit::StyledNode* target = &node;
        return context.addLink(addressOf(node), [weakLabel, weakText, target](const std::shared_ptr<kit::TableView>& list) -> std::string {
            auto shown = weakText.lock();
            if (!shown)
                return "the text is gone";
            return StyledTextDrawer::tap(weakLabel.lock(), shown, *target, list);
        });
    };
    Drawing out;
    const std::string margin(static_cast<std::size_t>(left), ' ');
    for (auto& line : StyledTextLines::lines(text->rootNode(), columns, numbering)) {
        if (left > 0 && !line.empty()) {
            TextLine indented(margin);
            indented.append(line);
            out.lines.push_back(std::move(indented));
        } else {
            out.lines.push_back(std::move(line));
        }
    }
    return out;
}

// The cell a view is in, and the table and row of that cell.
struct Row {
    std::shared_ptr<kit::TableView> table;
    std::optional<kit::IndexPath> indexPath;
};

Row rowOf(const std::shared_ptr<kit::View>& view, const std::shared_ptr<kit::TableView>& list)
{
    std::shared_ptr<kit::TableViewCell> cell;
    for (auto v = view; v; v = v->superview()) {
        if (!cell)
            cell = std::dynamic_pointer_cast<kit::TableViewCell>(v);
        if (auto table = std::dynamic_pointer_cast<kit::TableView>(v); table && cell)
            return { table, table->indexPathForCell(*cell) };
    }
    // A cell the presenter made for a row out of the table's view: found
    // in the frame's list by the row's object.
    if (cell && list && cell->object())
        if (auto source = list->dataSource())
            return { list, source->indexPathForObject(*list, *cell->object()) };
    return {};
}

// Whether a finger on `node` where it is drawn would touch another node: a
// link whose first content is a picture is the picture there.
bool coveredByAnother(const std::shared_ptr<kit::StyledTextLabel>& label, const kit::StyledNode& node)
{
    if (!label || node.kind() == kit::StyledNode::Kind::Image)
        return false;
    const auto point = label->pointForNode(node);
    const kit::StyledNode* hit = point ? label->tappableNodeAt(*point) : nullptr;
    return hit && hit != &node;
}

}

void StyledTextDrawer::install()
{
    ViewRenderers::addFor<kit::StyledTextLabel>(drawLabel);
}

std::string StyledTextDrawer::tap(const std::shared_ptr<kit::StyledTextLabel>& label, const std::shared_ptr<kit::StyledText>& text,
    const kit::StyledNode& node, const std::shared_ptr<kit::TableView>& list)
{
    // A link no finger reaches on its own opens as the table opens a tapped
    // link; its row is not tapped, so the row's own action stays put.
    if (!coveredByAnother(label, node)) {
        const Row row = rowOf(label, list);
        if (row.table && row.indexPath && row.table->tapStyledTextNode(*row.indexPath, *text, node))
            return {};
    }
    // Not in a list: what the table would do with the tap.
    if (node.kind() == kit::StyledNode::Kind::Image) {
        static_cast<const kit::StyledImageNode&>(node).performDefaultAction();
        return {};
    }
    const std::string url = addressOf(node);
    return kit::Navigator::global()->openFromContent(url) ? std::string() : "the link " + url + " does not open here";
}

}
