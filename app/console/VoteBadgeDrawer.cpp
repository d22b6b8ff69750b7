/*
 * Draws the vote badge as one line clipped to width, using the first line of whatever drawer
 * handles its tap area.
 */
#include "console/VoteBadgeDrawer.h"

#include "console/RenderContext.h"
#include "console/ViewRenderers.h"

#include "reading/VigiloDiggView.h"

namespace console {

namespace {

std::optional<Drawing> drawBadge(cq::VigiloDiggView& badge, int width, RenderContext& context)
{
    TextLine line(std::to_string(badge.diggCount()) + " " + badge.votesLabel()->text());
    // Voting wins over the button: while a vote runs, the tap area is not drawn at all.
    if (badge.isVoting()) {
        line.append(" voting...", TextAttr::faint());
    } else if (badge.allowTap() && !badge.tapArea()->isHidden()) {
        if (auto drawing = ViewRenderers::draw(*badge.tapArea(), width, context); drawing && !drawing->lines.empty()) {
            line.append(" ");
            line.append(drawing->lines.front());
        }
    }
    return Drawing(std::vector<TextLine> { line.clipped(width) });
}

}

void VoteBadgeDrawer::install()
{
    // The static makes repeated install() calls add the drawer only once.
    static const int id = ViewRenderers::addFor<cq::VigiloDiggView>(drawBadge);
    (void)id;
}

}
