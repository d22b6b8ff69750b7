#pragma once

#include "console/terminal/LineConsole.h"
#include "console/presenter/Presenter.h"

#include "kit/base/RunLoop.h"
#include "kit/ui/Window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace cqtest {

// Runs the line console over `script` on the shared window, `columns` wide,
// and answers what it printed, as a person typing those commands saw it.
inline std::string runLineScript(const std::string& script, int columns)
{
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    EXPECT_EQ(::write(fds[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
    ::close(fds[1]);

    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = ::open_memstream(&text, &size);
    console::Presenter presenter(kit::Window::shared());
    presenter.setColumns(columns);
    bool quit = false;
    // The manual clock stands still, so the console waits for no quiet time.
    console::LineConsole::Options options;
    options.inputFd = fds[0];
    options.output = out;
    options.startDelay = 0;
    options.quietTime = 0;
    console::LineConsole console(presenter, [&] { quit = true; }, options);
    console.start();
    EXPECT_TRUE(kit::RunLoop::main().runUntil([&] { return quit; }, 10));
    console.stop();
    std::fclose(out);
    std::string printed(text, size);
    std::free(text);
    ::close(fds[0]);
    return printed;
}

}
