/*
 * Installs every drawer family once for the whole process by calling each family's own install in
 * turn. Any later call does nothing.
 */
#include "console/Drawers.h"

#include "console/AdDrawers.h"
#include "console/ButtonRowDrawer.h"
#include "console/ChartDrawers.h"
#include "console/ControlDrawers.h"
#include "console/CustomerRowDrawers.h"
#include "console/ImageViewDrawer.h"
#include "console/LauncherDrawer.h"
#include "console/NoticeDrawers.h"
#include "console/PageDrawer.h"
#include "console/PostCellDrawer.h"
#include "console/PostPageDrawer.h"
#include "console/StyledTextDrawer.h"
#include "console/TableDrawer.h"
#include "console/ThumbViewDrawer.h"
#include "console/ListRowDrawers.h"

namespace console {

void Drawers::install()
{
    // A function-local static is initialised only once, even when several threads make the first
    // call together. So the lambda, and every install inside it, runs a single time however often
    // install is called.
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
