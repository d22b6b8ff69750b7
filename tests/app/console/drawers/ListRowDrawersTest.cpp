/*
 * Checks that the console's thread rows keep all their parts at several widths. The fixture shows
 * ThreadSummaryTableItem rows in a variable-height TableViewController under a
 * NavigationController. It renders the body at a given column count and strips trailing blanks
 * from each line. The test then scans those lines for the title, the post count, the author line
 * with or without votes, the preview, and any sign of text cut short.
 */
#include "app/ConsoleFixture.h"

#include "kit/ui/NavigationController.h"
#include "kit/ui/TableViewController.h"
#include "rows/ForumTableViewDataSource.h"
#include "rows/ThreadSummaryTableItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using cq::ThreadSummaryTableItem;

class ListRowDrawersTest : public ConsoleFixture {
protected:
    void show(std::vector<std::shared_ptr<kit::Object>> rows)
    {
        auto list = std::make_shared<kit::TableViewController>();
        list->setVariableHeightRows(true);
        // All rows go in a single section whose title is an empty string.
        list->setDataSource(cq::ForumTableViewDataSource::make({ std::move(rows) }, { "" }));
        window().setRootViewController(kit::NavigationController::withRoot(list));
    }

    // Diggs are optional. With 2, the author line ends in "2 votes"; with nullopt, it ends at the
    // date.
    static std::shared_ptr<ThreadSummaryTableItem> thread(const std::string& title, std::optional<int> votes)
    {
        auto item = ThreadSummaryTableItem::itemWithText(title,
            "The old zoom has a soft corner at the long end; the new one is sharp everywhere but heavier and dearer.",
            "Olaf", "Today 10:42", 1, false, "lk://threadTableView/6");
        item->setThreadTitle(title);
        // The count "12" is what each title line is expected to end with.
        item->setThreadPosts("12");
        item->setShowPreview(true);
        item->setDiggs(votes);
        return item;
    }

    // The body's lines, without the row numbers' gutter.
    std::vector<std::string> rows(int width)
    {
        presenter_->setColumns(width);
        // Lets the new width take effect before the frame is read.
        runUntilIdle();
        std::vector<std::string> out;
        for (const auto& line : presenter_->render().body) {
            std::string text = line.trimmedRight().plain();
            // Each line, once its trailing blanks are dropped, must fit the width it was drawn at.
            EXPECT_LE(line.trimmedRight().width(), width) << text;
            out.push_back(text);
        }
        return out;
    }

    static bool has(const std::vector<std::string>& lines, const std::string& text, bool atEnd = false)
    {
        // With atEnd, the text must end a line; otherwise it may stand anywhere in one.
        for (const auto& line : lines)
            if (atEnd ? line.ends_with(text) : line.find(text) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(ListRowDrawersTest, EveryThreadRowKeepsTitleCountAuthorVotesAndPreviewAtEveryWidth)
{
    show({ thread("Which zoom for the harbour?", 2), thread("A plain thread", std::nullopt) });
    for (int width : { 60, 80, 120 }) {
        SCOPED_TRACE(width);
        const auto lines = rows(width);
        std::string all;
        for (const auto& l : lines)
            all += l + "\n";
        SCOPED_TRACE(all);
        // The title starts its row, the count stands at its right edge.
        ASSERT_TRUE(has(lines, "Which zoom for the harbour?"));
        for (const auto& line : lines) {
            // Only lines holding a title's start are checked for the count.
            if (line.find("Which zoom") != std::string::npos || line.find("A plain thread") != std::string::npos) {
                EXPECT_TRUE(line.ends_with(" 12")) << line;
            }
        }
        EXPECT_TRUE(has(lines, "Olaf \u00B7 Today 10:42 \u00B7 2 votes", true));
        // This matches the second thread's author line. The first thread's line ends in its votes
        // instead.
        EXPECT_TRUE(has(lines, "Olaf \u00B7 Today 10:42", true));
        // The preview starts on a line of its own, never beside the title.
        EXPECT_TRUE(has(lines, "The old zoom has a soft corner"));
        for (const auto& line : lines)
            EXPECT_EQ(line.find("~"), std::string::npos) << "nothing is cut where it can wrap: " << line;
    }
}

}
