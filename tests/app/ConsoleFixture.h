#pragma once

#include "support/ScreenTest.h"

#include "console/input/CommandInterpreter.h"
#include "console/input/ConsoleActions.h"
#include "console/presenter/Presenter.h"

#include "kit/ui/Window.h"

#include <memory>
#include <string>

// The screen-test world drawn by the console presenter, 40 columns wide:
// frames as text, and commands run as the user types them.
class ConsoleFixture : public cqtest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        presenter_ = std::make_unique<console::Presenter>(kit::Window::shared());
        presenter_->setColumns(40);
    }

    void TearDown() override
    {
        presenter_.reset();
        ScreenTest::TearDown();
    }

    std::string frame()
    {
        runUntilIdle();
        return presenter_->render().text();
    }

    // Answers the command's message (empty when all went well).
    std::string run(const std::string& command)
    {
        console::ConsoleActions actions(*presenter_);
        console::CommandInterpreter interpreter(actions);
        presenter_->render();
        auto result = interpreter.execute(command);
        runUntilIdle();
        return result.message;
    }

    std::unique_ptr<console::Presenter> presenter_;
};
