/*
 * Checks the sign-in session bound to one app id. handleOpenURL claims only URLs whose scheme is
 * "fb" followed by that id, compared without regard to case, yet it records every URL it is given.
 * openDialog records each dialog's name, its parameters and a weak reference to its delegate. A
 * "feed" dialog is also handed to the static URL opener as a web-dialog address with
 * percent-escaped parameters, while an "oauth" dialog is only recorded.
 */
#include "kit/services/SocialSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SocialSession, ClaimsOnlyItsOwnSignInReturnAndRecordsEveryAddress)
{
    kit::SocialSession session("184025741692031");
    EXPECT_TRUE(session.handleOpenURL("fb184025741692031://authorize#access_token=x"));
    EXPECT_TRUE(session.handleOpenURL("FB184025741692031://authorize"));
    EXPECT_FALSE(session.handleOpenURL("fb999://authorize"));
    EXPECT_FALSE(session.handleOpenURL("lk://home"));
    EXPECT_FALSE(session.handleOpenURL("not a url"));
    // All five calls are recorded, including the refused ones and the string that is not a URL at
    // all.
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
    // The record holds the delegate through a weak_ptr, so it does not keep the delegate alive.
    EXPECT_EQ(session.dialogs()[0].delegate.lock(), delegate);
}

TEST(SocialSession, AShareOpensTheNetworksWebDialogWithEscapedParametersAndSignInDoesNot)
{
    std::vector<std::string> opened;
    // The opener is static and shared by every session, and the lambda captures opened by
    // reference, so it is reset to null below before the vector leaves scope.
    kit::SocialSession::setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    kit::SocialSession session("1");
    session.openDialog("oauth", { { "client_id", "1" } }, {});
    session.openDialog("feed",
        { { "client_id", "1" }, { "link", "https://f.example/p?id=2&x=y" }, { "name", "Lenses & \"filters\"" },
            { "description", "<b>sharp</b>" } },
        {});
    kit::SocialSession::setURLOpener(nullptr);

    EXPECT_EQ(session.dialogs().size(), 2u);
    // The expected address shows how it is built: the given parameters in their given order, then
    // display=page, then redirect_uri copied from link. Spaces become %20, and &, quotes, slashes,
    // angle brackets and the query characters are all escaped.
    EXPECT_EQ(opened,
        std::vector<std::string> { "https://www.facebook.com/dialog/feed?client_id=1&link=https%3A%2F%2Ff.example%2Fp%3Fid%3D2%26x%3Dy"
                                   "&name=Lenses%20%26%20%22filters%22&description=%3Cb%3Esharp%3C%2Fb%3E&display=page"
                                   "&redirect_uri=https%3A%2F%2Ff.example%2Fp%3Fid%3D2%26x%3Dy" });
}

}
