#pragma once

#include "core/ForumScreenFixture.h"

#include "composer/CQMessageController.h"
#include "composer/ComposerHandOver.h"

#include "kit/base/WallClock.h"
#include "kit/ui/MessageField.h"
#include "kit/ui/TextView.h"
#include "kit/ui/Toolbar.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cqtest {

// What an opener hears from its composer.
struct ComposerReceiver : cq::CQMessageControllerDelegate {
    // The texts of each send's fields, in order.
    std::vector<std::vector<std::string>> sent;
    int cancels = 0;
    std::vector<std::string> deletes;

    void composeController(kit::MessageController&, const std::vector<std::shared_ptr<kit::MessageField>>& fields) override
    {
        std::vector<std::string> texts;
        for (const auto& field : fields) {
            texts.push_back(field->text());
        }
        sent.push_back(std::move(texts));
    }
    void composeControllerWillCancel(kit::MessageController&) override { ++cancels; }
    void deletePost(cq::CQMessageController&, const std::string& message) override { deletes.push_back(message); }
};

// A forum screen test whose base screen opens composers the way the
// forum and thread screens do, through a hand-over.
class ComposerFixture : public ForumScreenFixture {
protected:
    static constexpr std::int64_t kThreadID = 31;
    static constexpr double kNow = 1700000000.25;

    void SetUp() override
    {
        ForumScreenFixture::SetUp();
        kit::setWallClock([] { return kNow; });
    }

    // A reply composer (or a new thread's, without a thread), set up by
    // `setup` before it is presented.
    std::shared_ptr<cq::CQMessageController> openComposer(std::optional<std::int64_t> threadID = kThreadID,
        const std::function<void(cq::CQMessageController&)>& setup = {})
    {
        auto composer = cq::CQMessageController::initWithForumID(kForumID, threadID);
        composer->setCQdelegate(receiver);
        if (setup) {
            setup(*composer);
        }
        handOver.present(*window().rootViewController(), composer);
        runUntilIdle();
        return composer;
    }

    // The forum screen's new thread: a required subject field.
    std::shared_ptr<cq::CQMessageController> openNewThread(const std::function<void(cq::CQMessageController&)>& setup = {})
    {
        return openComposer(std::nullopt, [&](cq::CQMessageController& composer) {
            composer.setFields({ kit::MessageField::subject("Subject", true) });
            if (setup) {
                setup(composer);
            }
        });
    }

    static bool sendEnabled(const cq::CQMessageController& composer) { return composer.sendItem()->isEnabled(); }

    std::shared_ptr<ComposerReceiver> receiver = std::make_shared<ComposerReceiver>();
    cq::ComposerHandOver handOver;
};

}
