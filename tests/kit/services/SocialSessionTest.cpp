#include "kit/services/SocialSession.h"

#include <gtest/gtest.h>

namespace {

TEST(SocialSession, ClaimsOnlyItsOwnSignInReturnAndRecordsEveryAddress)
{
    kit::SocialSession session("184025741692031");
    EXPECT_TRUE(session.handleOpenURL("fb184025741692031://authorize#access_token=x"));
    EXPECT_TRUE(session.handleOpenURL("FB184025741692031://authorize"));
    EXPECT_FALSE(session.handleOpenURL("fb999://authorize"));
    EXPECT_FALSE(session.handleOpenURL("lk://home"));
    EXPECT_FALSE(session.handleOpenURL("not a url"));
    EXPECT_EQ(session.handledURLs().size(), 5u);
    EXPECT_EQ(session.handledURLs().front(), "fb184025741692031://authorize#access_token=x");
}

TEST(SocialSession, DialogsAreRecordedWithTheirParameters)
{
    kit::SocialSession session("1");
    auto delegate = std::make_shared<kit::Object>();
    session.openDialog("oauth", { { "client_id", "1" }, { "scope", "publish_stream,offline_access" } }, delegate);
    ASSERT_EQ(session.dialogs().size(), 1u);
    EXPECT_EQ(session.dialogs()[0].name, "oauth");
    EXPECT_EQ(session.dialogs()[0].parameters.find("scope")->stringValue(), "publish_stream,offline_access");
    EXPECT_EQ(session.dialogs()[0].delegate.lock(), delegate);
}

}
