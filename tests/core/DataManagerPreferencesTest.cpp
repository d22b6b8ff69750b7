/*
 * Tests DataManager's preference reading and its changelog notice through HubFixture.
 * readPreferences fills the hub's p-accessors from the standard user defaults, the edition's
 * default overrides and the real defaults table. It also writes back derived values: the expanded
 * signature, an empty cookie archive and the current version. WhatsNewTest drives showChanged,
 * which records the changes newer than the last launched version, stores the current version and
 * presents them once over a given screen.
 */
#include "HubFixture.h"

#include "core/PopupNoticeViewController.h"
#include "kit/ui/ViewController.h"

namespace {

using DataManagerPreferencesTest = HubFixture;
using Hub = cq::DataManager;

TEST_F(DataManagerPreferencesTest, FreshInstallAnswersEveryDefault)
{
    hub().readPreferences();
    struct Case {
        const char* key;
        int expected;
        // Captureless lambdas in the table convert to this pointer, and each reads one accessor as
        // an int.
        int (*read)(Hub&);
    };
    const Case cases[] = {
        { "CQ_POLL_FAVORITES", 1, [](Hub& h) { return int(h.pPollFavorites()); } },
        { "CQ_INCLUDE_PMS", 1, [](Hub& h) { return int(h.pIncludePMs()); } },
        { "CQ_INCLUDE_SUBS", 1, [](Hub& h) { return int(h.pIncludeSubs()); } },
        { "CQ_SHOW_ATTACHMENTS", 1, [](Hub& h) { return int(h.pShowAttachments()); } },
        { "CQ_JUMP_TO_WHERE", 1, [](Hub& h) { return h.pJumpToWhere(); } },
        { "CQ_CURRENT_DAYS_BACK", 3, [](Hub& h) { return h.pCurrentDaysBack(); } },
        { "CQ_THREADS_PER_FETCH", 10, [](Hub& h) { return h.pThreadsPerFetch(); } },
        { "CQ_POSTS_PER_PAGE", 15, [](Hub& h) { return h.pPostsPerPage(); } },
        { "CQ_IMAGE_ATTACHMENT_QUALITY", 3, [](Hub& h) { return h.pImageAttachmentQuality(); } },
        { "CQ_IMAGE_ATTACHMENT_TYPE", 1, [](Hub& h) { return h.pImageAttachmentType(); } },
        { "CQ_RESTORE_SESSION", 0, [](Hub& h) { return int(h.pRestoreSession()); } },
        { "CQ_SHOW_THREAD_PREVIEW", 1, [](Hub& h) { return int(h.pShowThreadPreview()); } },
        { "CQ_SHOW_SIGNATURES", 0, [](Hub& h) { return int(h.pShowSignatures()); } },
        { "CQ_SHOW_AVATARS", 1, [](Hub& h) { return int(h.pShowAvatars()); } },
        { "CQ_SEND_SIGNATURE", 0, [](Hub& h) { return int(h.pSendSignature()); } },
        { "CQ_PREVIEW_TYPE", 2, [](Hub& h) { return h.pPreviewType(); } },
        { "CQ_USE_REMOTE_THUMBNAILER", 0, [](Hub& h) { return int(h.pUseRemoteThumbnailer()); } },
        { "CQ_LOCK_PORTRAIT", 0, [](Hub& h) { return int(h.pLockPortrait()); } },
        { "CQ_ENABLE_FACEBOOK", 0, [](Hub& h) { return int(h.pFacebook()); } },
        { "CQ_REFRESH_LOGIN", 0, [](Hub& h) { return int(h.pRefreshLogin()); } },
        { "CQ_FONT_SIZE", 2, [](Hub& h) { return h.pFontSize(); } },
    };
    // Each row is checked twice: through the hub after reading, and in the real defaults table
    // itself.
    auto defaults = Hub::realDefaultPreferences();
    EXPECT_EQ(defaults.size(), 22u);
    for (const auto& c : cases) {
        EXPECT_EQ(c.read(hub()), c.expected) << c.key;
        EXPECT_EQ(defaults[c.key].intValue(), c.expected) << c.key;
    }
    EXPECT_EQ(defaults["CQ_DEFAULT_SIGNATURE"].stringValue(), "Sent using {appname}");
    // Smilies are off on a fresh install.
    EXPECT_FALSE(hub().pShowSmilies());
    EXPECT_EQ(kit::UserDefaults::standard().stringForKey("CQ_VERSION"), kit::Bundle::main().shortVersion());
}

TEST_F(DataManagerPreferencesTest, EditionOverrideReplacesADefaultUntilTheUserChangesIt)
{
    kit::Value overrides = kit::Value::object();
    overrides.set("CQ_POSTS_PER_PAGE", 25);
    kit::Value options = kit::Value::object();
    options.set("CQ_DEFAULT_PREFERENCE_OVERRIDE", overrides);
    // Options are set before reading, so the override replaces the default of 15 while untouched
    // keys such as threads per fetch keep theirs.
    hub().setOptions(options);
    hub().readPreferences();
    EXPECT_EQ(hub().pPostsPerPage(), 25);
    EXPECT_EQ(hub().pThreadsPerFetch(), 10);

    // A value the user stored wins over the override on the next read.
    kit::UserDefaults::standard().setObject("CQ_POSTS_PER_PAGE", 40);
    hub().readPreferences();
    EXPECT_EQ(hub().pPostsPerPage(), 40);
}

TEST_F(DataManagerPreferencesTest, SignaturePlaceholdersAreExpandedAndStored)
{
    // The bundle name and device model feed the placeholders expanded below.
    kit::Bundle::main().setInfo("Slatewise", "Slatewise", "com.slatewise.app");
    kit::Device::current().model = "iPad";
    struct Case {
        std::optional<std::string> stored;
        unsigned char branded;
        std::string expected;
    };
    // An absent signature gets the default with {appname} replaced: the bundle name when branded,
    // "Colloquo" otherwise. A stored text is kept, and every {device} is replaced, giving
    // "iPad/iPad".
    const Case cases[] = {
        { std::nullopt, 1, "Sent using Slatewise" },
        { std::nullopt, 0, "Sent using Colloquo" },
        { "Just me", 1, "Just me" },
        { "{device}/{device}", 1, "iPad/iPad" },
    };
    for (const auto& c : cases) {
        auto& defaults = kit::UserDefaults::standard();
        if (c.stored)
            defaults.setObject("CQ_DEFAULT_SIGNATURE", *c.stored);
        else
            defaults.removeObject("CQ_DEFAULT_SIGNATURE");
        // The global branded flag is set per row before reading.
        cq::cqIsBranded = c.branded;
        hub().readPreferences();
        EXPECT_EQ(hub().pDefaultSignature(), c.expected);
        EXPECT_EQ(defaults.stringForKey("CQ_DEFAULT_SIGNATURE"), c.expected);
    }
}

TEST_F(DataManagerPreferencesTest, ReadingStartsAnEmptyCookieArchiveWhenThereIsNone)
{
    hub().readPreferences();
    // Even with no stored archive, reading gives an empty dictionary and stores it.
    EXPECT_TRUE(hub().pCookies().isObject());
    EXPECT_TRUE(kit::UserDefaults::standard().objectForKey("CQ_COOKIES").isObject());
}

class WhatsNewTest : public HubFixture {
protected:
    // Versions of the entries the last showChanged call recorded, in order.
    std::vector<std::string> shownVersions()
    {
        std::vector<std::string> out;
        for (const auto& entry : hub().lastShownChanges())
            out.push_back(entry.version);
        return out;
    }
};

TEST_F(WhatsNewTest, ShowsWhatIsNewerThanTheLastLaunchOncePerUpdate)
{
    struct Case {
        std::optional<std::string> lastLaunched;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        { "1.5.4", { "1.5.5", "1.5.7" } },
        { std::nullopt, { "1.4.5", "1.4.7", "1.5.0", "1.5.4", "1.5.5", "1.5.7" } },
        { "1.5.7", {} },
        { "1.5.7.0", {} },
    };
    for (const auto& c : cases) {
        auto& defaults = kit::UserDefaults::standard();
        if (c.lastLaunched)
            defaults.setObject("CQ_LAST_LAUNCHED_VERSION", *c.lastLaunched);
        else
            defaults.removeObject("CQ_LAST_LAUNCHED_VERSION");
        // A null screen still records the changes without presenting them.
        hub().showChanged(nullptr);
        EXPECT_EQ(shownVersions(), c.shown) << c.lastLaunched.value_or("absent");
        EXPECT_EQ(defaults.stringForKey("CQ_LAST_LAUNCHED_VERSION"), kit::Bundle::main().shortVersion());

        // The first call stored the current version, so a second call finds nothing newer.
        hub().showChanged(nullptr);
        EXPECT_TRUE(shownVersions().empty()) << "the next appearance shows nothing";
    }
}

TEST_F(WhatsNewTest, PresentsTheNoticeModallyOverTheGivenScreen)
{
    auto presenter = std::make_shared<kit::ViewController>();
    kit::UserDefaults::standard().setObject("CQ_LAST_LAUNCHED_VERSION", "1.5.4");
    hub().showChanged(presenter);
    // The notice is presented modally on the given screen as a changelog notice, holding the same
    // list the hub recorded.
    auto notice = std::dynamic_pointer_cast<cq::PopupNoticeViewController>(presenter->modalViewController());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->type(), cq::PopupNoticeViewController::kChangelogNotice);
    EXPECT_EQ(notice->changed(), hub().lastShownChanges());
    ASSERT_EQ(notice->changed().size(), 2u);
    EXPECT_EQ(notice->changed()[0].version, "1.5.5");
    EXPECT_EQ(notice->changed()[1].version, "1.5.7");

    // Nothing new on the second call, so the same notice stays presented and no new one replaces
    // it.
    hub().showChanged(presenter);
    EXPECT_EQ(presenter->modalViewController(), notice);
}

}
