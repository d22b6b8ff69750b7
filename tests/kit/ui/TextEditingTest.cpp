/*
 * Tests text editing in two parts. A text view's selection is counted in UTF-8 bytes, snapped to
 * character starts and clamped to the text, and typing replaces the selection while deleting
 * backward removes a whole character. A post editor is shown modally inside a navigation
 * controller with its text view focused. It hands its text to the delegate on Done or reports a
 * cancel, and closes in both cases.
 */
#include "support/ScreenTest.h"

#include "kit/ui/NavigationController.h"
#include "kit/ui/PostController.h"
#include "kit/ui/TextView.h"

namespace {

using Range = kit::TextView::Range;

class TextEditingTest : public cqtest::ScreenTest { };

TEST_F(TextEditingTest, TypingReplacesTheSelectionWhichNeverSplitsACharacter)
{
    auto text = std::make_shared<kit::TextView>();
    text->setText("caf\xC3\xA9 ok"); // "café ok"
    // "café ok" is 8 bytes because é takes two, so the caret starts at {8, 0}.
    EXPECT_EQ(text->selectedRange(), (Range { 8, 0 }));

    // A start at 2 can cover at most 6 bytes, so length 50 clamps to 6; start 99 clamps to the end
    // at {8, 0}.
    const std::pair<Range, Range> cases[] = {
        { { 4, 0 }, { 3, 0 } },   // inside "é": back to its start
        { { 3, 2 }, { 3, 2 } },   // exactly "é"
        { { 2, 50 }, { 2, 6 } },  // past the end
        { { 99, 1 }, { 8, 0 } },
    };
    for (const auto& [asked, got] : cases) {
        text->setSelectedRange(asked);
        EXPECT_EQ(text->selectedRange(), got) << asked.location << "+" << asked.length;
    }

    text->setSelectedRange({ 3, 2 });
    // Typing "e" over the two bytes of é leaves "cafe ok" with the caret at 4.
    ASSERT_TRUE(text->type("e"));
    EXPECT_EQ(text->text(), "cafe ok");
    EXPECT_EQ(text->selectedRange(), (Range { 4, 0 }));
    text->setText("\xC3\xA9");
    // One backward delete removes both bytes of é, leaving an empty text.
    ASSERT_TRUE(text->deleteBackward());
    EXPECT_EQ(text->text(), "");
}

struct Poster : kit::PostControllerDelegate {
    std::vector<std::string> posted;
    int cancels = 0;
    void postController(kit::PostController&, const std::string& text, const std::shared_ptr<kit::Object>&) override { posted.push_back(text); }
    void postControllerDidCancel(kit::PostController&) override { ++cancels; }
};

TEST_F(TextEditingTest, ThePostEditorHandsOverItsTextAndCloses)
{
    auto root = std::make_shared<kit::ViewController>();
    window().setRootViewController(root);
    auto poster = std::make_shared<Poster>();
    // One Poster serves two rounds, Done first and then Cancel. Only the first text is posted and
    // one cancel is counted.
    for (bool post : { true, false }) {
        auto editor = std::make_shared<kit::PostController>();
        editor->setText("old caption");
        editor->setDelegate(poster);
        root->presentModalViewController(kit::NavigationController::withRoot(editor), true);
        EXPECT_TRUE(editor->textView()->isFirstResponder());
        // The typed text lands after the existing caption, as the expected "old caption and more"
        // shows.
        editor->textView()->type(" and more");
        ASSERT_TRUE(pressBarButton(post ? "Done" : "Cancel"));
        EXPECT_TRUE(window().modalViewControllers().empty());
    }
    EXPECT_EQ(poster->posted, (std::vector<std::string> { "old caption and more" }));
    EXPECT_EQ(poster->cancels, 1);
}

}
