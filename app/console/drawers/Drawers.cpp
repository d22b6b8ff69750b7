/*
 * Registers each drawer listed below with the presenter, exactly once however often install is
 * called. The registrations run inside a lambda that initialises a function-local static, so only
 * the first call executes them, and C++ makes that first initialisation safe when several threads
 * race to it.
 */
#include "console/drawers/Drawers.h"

#include "console/drawers/AdDrawers.h"
#include "console/drawers/ButtonRowDrawer.h"
#include "console/drawers/ChartDrawers.h"
#include "console/drawers/ControlDrawers.h"
#include "console/drawers/CustomerRowDrawers.h"
#include "console/drawers/ImageViewDrawer.h"
#include "console/drawers/LauncherDrawer.h"
#include "console/drawers/NoticeDrawers.h"
#include "console/drawers/PageDrawer.h"
#include "console/drawers/PostCellDrawer.h"
#include "console/drawers/PostPageDrawer.h"
#include "console/drawers/StyledTextDrawer.h"
#include "console/drawers/TableDrawer.h"
#include "console/drawers/ThumbViewDrawer.h"
#include "console/drawers/ListRowDrawers.h"

namespace console {

void Drawers::install()
{
    // The lambda's return value only gives the static something to hold; the cast to void below
    // keeps the unused variable from drawing a warning.
    static const bool installed = [] {
        ControlDrawers::install();
        NoticeDrawers::install();
        PageDrawer::install();
        PostPageDrawer::install();
        TableDrawer::install();
        AdDrawers::install();
        LauncherDrawer::install();
        StyledTextDrawer::install();
        ButtonRowDrawer::install();
        PostCellDrawer::install();
        ChartDrawers::install();
        CustomerRowDrawers::install();
        ImageViewDrawer::install();
        ListRowDrawers::install();
        ThumbViewDrawer::install();
        return true;
    }();
    (void)installed;
}

}
