/*
 * Runs the full curses console on a terminal that draws sixels and checks that pictures in posts
 * stay whole as keys move the cursor and turn pages. Keys are written to the master side of a
 * pseudo-terminal whose window size includes pixel sizes, and the console reads them from the
 * slave side. The console writes to a file that a second descriptor reads back into a
 * TerminalScreen, which tracks text and graphics. Tests must call start before showPosts and type,
 * because start creates the console and switches picture output to sixels.
 */
#include "console/pictures/FetchedPictures.h"
#include "console/pictures/PictureCanvases.h"
#include "console/pictures/PictureModes.h"
#include "console/presenter/Presenter.h"
#include "console/terminal/CursesConsole.h"

#include "core/DataManager.h"
#include "core/LKTableView.h"
#include "kit/image/Image.h"
#include "kit/ui/ImageCache.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/Window.h"
#include "rows/PostTableItem.h"
#include "styledtext/LKStyledText.h"
#include "support/PostRows.h"
#include "support/ScopedEnvironment.h"
#include "support/ScreenTest.h"
#include "support/TerminalScreen.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>


#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

using cq::LKStyledText;
using cq::PostTableItem;
using cqtest::ScopedEnvironment;
using cqtest::TerminalScreen;

// An 80 by 24 cell terminal with 9 by 18 pixel cells, so the window reports 720 by 432 pixels.
constexpr int kColumns = 80;
constexpr int kRows = 24;
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 18;

// Variable-height rows let posts with pictures be taller than text-only replies.
class PostsScreen : public kit::TableViewController {
public:
    PostsScreen() { setVariableHeightRows(true); }
};

// The full screen on a terminal that draws sixels: curses and the pictures
// write into a TerminalScreen, and the keys come from a pseudo-terminal of
// the window's size in pixels, as the terminal tells it.
class CursesConsoleTest : public cqtest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Saved so TearDown can restore LC_CTYPE whatever the run sets it to.
        locale_ = std::setlocale(LC_CTYPE, nullptr);
        console::PictureCanvases::shared().clear();
        cq::LKTableView::install();
        cq::DataManager::sharedDataManager().setForumPlatform("phpbb30");
        // The fields are rows, columns, then width and height in pixels: 80 × 9 = 720 and 24 × 18
        // = 432.
        winsize size { kRows, kColumns, kColumns * kCellWidth, kRows * kCellHeight };
        // keyboard_ receives the master side, which the test writes to. keys_ receives the slave
        // side, which the console reads.
        ASSERT_EQ(::openpty(&keyboard_, &keys_, nullptr, nullptr, &size), 0);
        // Raw mode passes each byte through as typed, with no line buffering or echo.
        termios raw {};
        ::tcgetattr(keys_, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(keys_, TCSANOW, &raw);
        const auto path = home() / "terminal.out";
        // The console writes through this FILE, while the separate descriptor opened below reads
        // back what has been written.
        output_ = std::fopen(path.c_str(), "w");
        ASSERT_NE(output_, nullptr);
        written_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        presenter_ = std::make_unique<console::Presenter>(kit::Window::shared());
    }

    void TearDown() override
    {
        // The console was built on the presenter, so it is destroyed first.
        console_.reset();
        presenter_.reset();
        for (int fd : { keyboard_, keys_, written_ })
            if (fd >= 0)
                ::close(fd);
        if (output_)
            std::fclose(output_);
        std::setlocale(LC_CTYPE, locale_.c_str());
        // Clears the sixel mode that start set, so the next test begins without it.
        console::PictureModes::setCurrent({});
        console::PictureCanvases::shared().clear();
        ScreenTest::TearDown();
    }

    void showPosts(const std::vector<std::string>& bodies)
    {
        std::vector<std::shared_ptr<kit::Object>> items;
        // Post ids start at 41 and rise by one per post.
        int id = 41;
        for (const auto& body : bodies) {
            auto item = PostTableItem::itemWithText("", LKStyledText::textFromXHTML(body, true, true, 7, {}, {}, {}, {}), "Olaf",
                kit::Value(12), "Today 10:42", kit::Value(1), {}, {}, {}, id++);
            item->setSeed(7);
            items.push_back(item);
        }
        auto screen = std::make_shared<PostsScreen>();
        // The route returns this one screen, so the data source set after open lands on the screen
        // being shown.
        navigator().map("lk://posts", [screen](const std::string&, const kit::Value&) { return screen; });
        open("lk://posts");
        screen->setDataSource(std::make_shared<cqtest::PostRows>(std::move(items)));
        runUntilIdle();
    }

    // Starts the full screen; the terminal answers that it draws sixels.
    void start()
    {
        console::CursesConsole::Options options;
        options.output = output_;
        options.input = keys_;
        console_ = std::make_unique<console::CursesConsole>(*presenter_, [] {}, options);
        ASSERT_TRUE(console_->start());
        // The answer typed here is taken as a terminal that draws sixels, as the assertion after
        // it checks.
        type("\x1b[?62;4;22c");
        ASSERT_EQ(console::PictureModes::current().output, console::PictureOutput::Sixels);
    }

    // What the terminal sends, on its own; then the program settles.
    void type(const std::string& bytes)
    {
        // The clock moves on a second before every write, including an empty one.
        advance(1.0);
        ASSERT_EQ(::write(keyboard_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        // Several rounds of running the loop and reading back output, so that work posted during
        // one round is run and drawn in a later one.
        for (int i = 0; i < 6; ++i) {
            runUntilIdle();
            drain();
        }
    }

    void drain()
    {
        char buffer[65536];
        // Reads until read returns 0 at the current end of the file, or -1, feeding each chunk to
        // the screen model.
        for (ssize_t n; (n = ::read(written_, buffer, sizeof buffer)) > 0;)
            screen_.write(std::string_view(buffer, static_cast<std::size_t>(n)));
    }

    // The pictures the terminal shows; each must show whole.
    std::vector<TerminalScreen::Graphic> shown(const std::string& after)
    {
        // A picture is whole when all of its rows × columns cells show.
        auto graphics = screen_.graphics();
        for (const auto& g : graphics)
            EXPECT_TRUE(g.whole()) << after << ": a picture at line " << g.line << " shows " << g.cellsShown << " of its " << g.rows * g.columns << " cells\n"
                                   << screenText();
        return graphics;
    }

    std::string screenText() const
    {
        std::string out;
        for (int row = 0; row < kRows; ++row)
            out += screen_.line(row) + "\n";
        return out;
    }

    TerminalScreen screen_ { kColumns, kRows, kCellWidth, kCellHeight };

private:
    std::string locale_;
    int keyboard_ = -1;
    int keys_ = -1;
    int written_ = -1;
    std::FILE* output_ = nullptr;
    std::unique_ptr<console::Presenter> presenter_;
    std::unique_ptr<console::CursesConsole> console_;
    // These environment settings hold for the test's lifetime, and the entries given nullopt are
    // held unset. LINES and COLUMNS match the pseudo-terminal's 24 by 80.
    ScopedEnvironment term_ { "TERM", "xterm-256color" };
    ScopedEnvironment lines_ { "LINES", std::to_string(kRows) };
    ScopedEnvironment columns_ { "COLUMNS", std::to_string(kColumns) };
    ScopedEnvironment tmux_ { "TMUX", std::nullopt };
    ScopedEnvironment noColour_ { "NO_COLOR", std::nullopt };
    ScopedEnvironment kitty_ { "KITTY_WINDOW_ID", std::nullopt };
    ScopedEnvironment program_ { "TERM_PROGRAM", std::nullopt };
};

TEST_F(CursesConsoleTest, APictureStaysDrawnWhileItsBoxIsOnScreenWhateverTheTextAroundItDoes)
{
    const std::string photo = "http://forum.example/images/sunset.png";
    const std::string sizeless = "http://forum.example/images/harbour.png";
    // Pictures the cache holds: drawn from the first frame.
    for (const auto& [address, png] : { std::pair { photo, cqtest::sunsetPng(320, 200) }, std::pair { sizeless, cqtest::sunsetPng(400, 300) } }) {
        // The PNG bytes are decoded and stored in the shared cache under their address, so the
        // pictures draw without a fetch.
        auto image = kit::Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
        ASSERT_TRUE(image);
        kit::ImageCache::shared().storeImage(*image, address);
    }
    std::vector<std::string> bodies {
        R"(Mine:<br/><img src=")" + photo + R"(" width="320" height="200"/><br/>From the harbour wall.)",
        "Lovely.",
        R"(And this one:<br/><img src=")" + sizeless + R"("/><br/>At dusk.)",
    };
    // Eight replies make the list longer than one screen, so the page keys have somewhere to go.
    for (int i = 0; i < 8; ++i)
        bodies.push_back("Another reply, number " + std::to_string(i) + ", long enough to fill a line or so of the screen.");
    start();
    showPosts(bodies);
    // Writes nothing; it only advances the clock and lets drawing settle.
    type("");
    ASSERT_EQ(shown("at start").size(), 1u) << screenText();

    // The cursor leaves the picture's post and comes back; the pages turn
    // over the sizeless picture and back. A picture erased whole would not
    // count as shown: each step says how many show.
    const struct {
        const char* keys;
        const char* what;
        std::size_t pictures;
    } steps[] = {
        { "j", "the cursor leaves the picture's post", 1 },
        { "k", "the cursor comes back", 1 },
        { "j", "it leaves again", 1 },
        { "j", "it moves on below", 1 },
        { " ", "a page down", 0 },
        { "b", "a page up", 1 },
        { "\x0c", "Ctrl-L", 1 },
    };
    // Each step types its keys, then checks both how many pictures show and that each shows whole.
    for (const auto& step : steps) {
        type(step.keys);
        EXPECT_EQ(shown(step.what).size(), step.pictures) << step.what << "\n" << screenText();
    }
}

}
