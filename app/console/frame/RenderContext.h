#pragma once

#include "console/frame/Frame.h"

#include "kit/ui/IndexPath.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {
class ErrorView;
class Object;
class TableView;
class View;
class WebView;
}

namespace console {

class DetachedCells;
class RowLinkCounts;
class TableCursors;
class WebPageLoader;

// What a drawer may use and record while it draws: numbered links, fields
// and rows, controls that can be pressed by title, boxes on top, and the
// state the presenter keeps from one frame to the next.
class RenderContext {
public:
    virtual ~RenderContext() = default;

    // Points per terminal column, for placing views by their frames.
    virtual double pointsPerColumn() const = 0;
    // The width of the lines being laid out: whole-line views (lists, pages)
    // take all of it.
    virtual int lineWidth() const = 0;
    // Lines of the body the terminal shows at once; 0 when the whole body is
    // shown (line mode). Long lists draw only the rows near the cursor.
    virtual int viewportHeight() const = 0;

    // Lines of a view and everything in it, at most `width` columns wide:
    // for drawers of views that hold others (cells, headers).
    virtual std::vector<TextLine> drawView(kit::View& view, int width) = 0;

    // Answers the link's number (from 1), or 0 when not interactive.
    virtual int addLink(std::string url, std::weak_ptr<kit::WebView> page = {}) = 0;
    // A link that is followed by its own road (see FrameLink::follow).
    virtual int addLink(std::string url, std::function<std::string(const std::shared_ptr<kit::TableView>& list)> follow) = 0;
    // Links numbered so far, those counted while measuring included.
    virtual int linksCounted() const = 0;
    // Numbers `count` links that are not drawn (those of the rows above the
    // ones a long list draws), so that the drawn ones keep their numbers.
    virtual void skipLinks(int count) = 0;
    // Answers the field's number (from 1), or 0.
    virtual int addField(const std::shared_ptr<kit::View>& field) = 0;
    virtual void addControl(FrameControl control) = 0;
    // The field, button or bar button the user moved to with Tab, drawn
    // highlighted.
    virtual bool isFocused(const kit::Object& field) const = 0;

    // A box drawn over the screen (a progress overlay), at most boxWidth()
    // columns inside.
    virtual void addBox(std::vector<TextLine> box) = 0;
    virtual int boxWidth() const = 0;

    // The first list drawn where input goes takes the row numbers and the
    // cursor: answers whether this one does. `sectionRows` counts the rows
    // of each section; `cursor` is the number (from 1) of the row under it.
    virtual bool claimRows(const std::shared_ptr<kit::TableView>& table, std::vector<int> sectionRows, int cursor) = 0;
    // Records a drawn row of the claimed list; answers the mark that its
    // lines carry (TextLine::setMark) so the frame finds where it landed.
    virtual int markRow(const kit::IndexPath& indexPath, int number) = 0;
    // A notice of a page that did not come, where input goes: r asks again.
    virtual void offerRetry(const std::shared_ptr<kit::ErrorView>& notice) = 0;

    // While measuring (a list finding how many rows fill the screen), what
    // is drawn is thrown away: nothing is numbered or recorded. Answers
    // whether it was measuring before.
    virtual bool setMeasuring(bool measuring) = 0;
    virtual bool measuring() const = 0;

    // Kept between frames.
    virtual TableCursors& cursors() = 0;
    virtual WebPageLoader& pages() = 0;
    virtual DetachedCells& cells() = 0;
    virtual RowLinkCounts& linkCounts() = 0;
};

}
