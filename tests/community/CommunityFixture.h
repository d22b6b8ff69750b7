#pragma once

#include "core/ForumScreenFixture.h"

#include "kit/ui/AlertView.h"
#include "kit/ui/TableItem.h"
#include "kit/ui/TableView.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cqtest {

// The community screens' tests: a signed-in forum of one platform and
// plug-in version, with the standard routes of the screens under test.
class CommunityFixture : public ForumScreenFixture {
protected:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    void signIn(const std::string& platform = "vb40", const std::string& version = "1.8.0")
    {
        hub().setForumPlatform(platform);
        hub().setForumVersion(version);
        hub().setLoggedIn(true);
    }

    // The posted pairs after the two that every request carries.
    static Fields formOf(const FakeRequest& request) { return request.formFields(); }

    const FakeRequest& last()
    {
        static const FakeRequest none;
        const auto* request = transport().lastRequest();
        EXPECT_NE(request, nullptr) << "nothing was sent";
        return request ? *request : none;
    }

    // "title: row, row" for each section of the visible table.
    std::vector<std::string> sections() const
    {
        std::vector<std::string> out;
        auto table = visibleTable();
        for (int s = 0; table && s < table->numberOfSections(); ++s) {
            std::string line = table->titleForHeaderInSection(s) + ":";
            const auto rows = rowTexts(s);
            for (std::size_t r = 0; r < rows.size(); ++r)
                line += (r ? ", " : " ") + rows[r];
            out.push_back(line);
        }
        return out;
    }

    // The item of a visible row as a T, or null.
    template<class T>
    std::shared_ptr<T> itemAt(int section, int row) const
    {
        auto table = visibleTable();
        return table ? std::dynamic_pointer_cast<T>(table->objectAtIndexPath({ section, row })) : nullptr;
    }

    // Leaves the visible screen the way its tab would be left behind, for
    // screens whose left bar button takes the back button's place.
    void popScreen()
    {
        auto screen = visibleScreen();
        auto nav = screen ? screen->navigationController() : nullptr;
        ASSERT_TRUE(nav);
        nav->popViewController(false);
        runUntilIdle();
    }

    std::string alertText()
    {
        auto alert = window().topAlert();
        return alert ? alert->title() + ": " + alert->message() : std::string();
    }
};

}
