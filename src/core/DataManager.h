#pragma once

#include "core/Changelog.h"
#include "kit/base/Device.h"
#include "kit/base/Value.h"
#include "kit/ui/Color.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {
class SocialSession;
class StyleSheet;
class ViewController;
}

namespace cq {

class ForumStore;

// The process-wide hub of the application core: the forum store, the open
// forum and its sign-in state, the branding options, the preferences, the
// cookie jar, the keychain credentials and the push account.
//
// One instance, made on the first call of sharedDataManager() and kept for
// the life of the process. Code that the constructor runs and that asks for
// the hub gets the object being made. Main loop only.
class DataManager {
public:
    static DataManager& sharedDataManager();
    // Drops the hub; the next sharedDataManager() makes a new one (tests).
    static void resetShared();

    DataManager(const DataManager&) = delete;
    DataManager& operator=(const DataManager&) = delete;
    ~DataManager();

    // Makes the sheet installed on every tint change; DefaultStyleSheet when
    // none is set. Tests use it to see when a sheet is made.
    using StyleSheetFactory = std::function<std::shared_ptr<kit::StyleSheet>()>;
    static void setStyleSheetFactory(StyleSheetFactory factory);
    static const StyleSheetFactory& styleSheetFactory();

    // "<documents>/<bundle name>/Colloquo.db", copied from the packaged seed
    // when absent. Nothing when the folder or the copy cannot be made.
    static std::optional<std::filesystem::path> copyDBToFinalPath();

    // ---- Forum store --------------------------------------------------------

    // Inserts or updates the row of `forumID`; answers its row id, or nothing
    // when the store failed.
    std::optional<int> cacheForumInfo(int forumID, const std::optional<std::string>& forumName,
        const std::optional<std::string>& forumURL, const std::optional<std::string>& favs,
        const std::optional<kit::Bytes>& iconData);
    // From a forum info record ("name", "forumURL", "forumID", "favs",
    // "iconData"); answers the record's forum id, or nothing on failure.
    std::optional<int> cacheForumInfo(const kit::Value& record);
    // The forum info record for a forum id given as a number or decimal text;
    // absent for any other value or when no row has that id.
    kit::Value getForumInfoForForumID(const kit::Value& forumID);
    // The record of the open forum; absent when none is open.
    kit::Value getCurrentForumInfo();
    // The open forum's base URL; nothing when no forum is open or its row has
    // no address, so no request can go to "(null)/colloquo/request.php".
    std::optional<std::string> forumRequestURL();
    // The open forum's favourites; with `withoutForumItself` the "-1" marker
    // (any entry below 1) is left out.
    std::vector<std::string> getCurrentForumFavorites(bool withoutForumItself);
    bool isFavoriteForum(int subforumID);
    // Adds or removes a sub-forum in the open forum's favourites. Does nothing
    // when no forum is open. The multi-forum edition posts "favoriteChanged".
    void setFavoriteForum(int subforumID, bool favorite, const std::string& favoriteName);

    // The directory id of the open forum; nothing when none is open.
    std::optional<int> currentForumID() const { return currentForumID_; }
    void setCurrentForumID(std::optional<int> forumID);
    // The route of the screen that opened the forum.
    const std::string& exitURL() const { return exitURL_; }
    void setExitURL(std::string url);

    // ---- Configuration ------------------------------------------------------

    const kit::Value& options() const { return options_; }
    // Stores the branding options; a dictionary under
    // "CQ_DEFAULT_PREFERENCE_OVERRIDE" replaces single default preferences.
    void setOptions(kit::Value options);
    // An option counts as set when its key is present, whatever its value.
    bool hasOption(std::string_view key) const { return options_.has(key); }
    const kit::Value& option(std::string_view key) const { return options_[key]; }
    // A colour option given as [red, green, blue] or [red, green, blue, alpha]
    // with components 0 to 255 and alpha 0 to 1.
    std::optional<kit::Color> colorOption(std::string_view key) const;

    const kit::Color& navbarTint() const { return navbarTint_; }
    // Installs a new global style sheet (which reads the tint) unless the
    // edition gave a sheet of its own.
    void setNavbarTint(const kit::Color& tint);
    // Keeps and installs the edition's sheet; it stays when the tint changes.
    void setDefaultStyleSheet(std::shared_ptr<kit::StyleSheet> sheet);
    const std::shared_ptr<kit::StyleSheet>& defaultStyleSheet() const { return defaultStyleSheet_; }

    // ---- Preferences --------------------------------------------------------

    // The 22 built-in defaults.
    static kit::Value realDefaultPreferences();
    const kit::Value& defaultPreferences() const { return defaultPreferences_; }
    void setDefaultPreferences(kit::Value preferences);
    // Registers the defaults and loads every preference, the signature with
    // its placeholders expanded, and the saved cookie jar.
    void readPreferences();

    bool pPollFavorites() const { return pollFavorites_; }
    bool pIncludePMs() const { return includePMs_; }
    bool pIncludeSubs() const { return includeSubs_; }
    int pCurrentDaysBack() const { return currentDaysBack_; }
    int pThreadsPerFetch() const { return threadsPerFetch_; }
    int pPostsPerPage() const { return postsPerPage_; }
    int pJumpToWhere() const { return jumpToWhere_; }
    bool pShowAttachments() const { return showAttachments_; }
    int pImageAttachmentQuality() const { return imageAttachmentQuality_; }
    int pImageAttachmentType() const { return imageAttachmentType_; }
    bool pRestoreSession() const { return restoreSession_; }
    // Always false: no request sends "smilies".
    bool pShowSmilies() const { return false; }
    bool pShowThreadPreview() const { return showThreadPreview_; }
    bool pShowSignatures() const { return showSignatures_; }
    bool pSendSignature() const { return sendSignature_; }
    bool pShowAvatars() const { return showAvatars_; }
    bool pLockPortrait() const { return lockPortrait_; }
    // The screens' rotation rule: portrait only with the lock, otherwise
    // every orientation but upside-down on the phone.
    bool allowsOrientation(kit::Orientation orientation) const;
    bool pUseRemoteThumbnailer() const { return useRemoteThumbnailer_; }
    int pPreviewType() const { return previewType_; }
    bool pRefreshLogin() const { return refreshLogin_; }
    const std::string& pDefaultSignature() const { return defaultSignature_; }
    bool pFacebook() const { return facebook_; }
    int pFontSize() const { return fontSize_; }
    // Changes the loaded value only; the settings screen writes the key.
    void setPFacebook(bool on) { facebook_ = on; }

    // The what's-new check, once per update: presents the entries newer than
    // the last launched version over `presenter`.
    void showChanged(const std::shared_ptr<kit::ViewController>& presenter);
    // What the last showChanged() call presented (empty when nothing).
    const std::vector<Changelog::Entry>& lastShownChanges() const { return lastShownChanges_; }

    // ---- Session of the open forum -----------------------------------------

    bool loggedIn() const { return loggedIn_; }
    void setLoggedIn(bool on) { loggedIn_ = on; }
    const std::string& loggedInUsername() const { return loggedInUsername_; }
    void setLoggedInUsername(std::string name) { loggedInUsername_ = std::move(name); }
    // One of "vb36", "vb37", "vb38", "vb40", "vb41", "vb50", "phpbb30",
    // "xen10", "mybb16", "ipb3"; empty before the first sign-in.
    const std::string& forumPlatform() const { return forumPlatform_; }
    void setForumPlatform(std::string platform) { forumPlatform_ = std::move(platform); }
    // The plug-in's dotted version; nothing before the first sign-in.
    const std::optional<std::string>& forumVersion() const { return forumVersion_; }
    void setForumVersion(std::optional<std::string> version) { forumVersion_ = std::move(version); }
    // 1: ad after the first post, 2: ad row in thread lists, 4: ad at a thread's bottom.
    int showAds() const { return showAds_; }
    void setShowAds(int bits) { showAds_ = bits; }
    bool showCMS() const { return showCMS_; }
    void setShowCMS(bool on) { showCMS_ = on; }
    int defaultCMSSection() const { return defaultCMSSection_; }
    void setDefaultCMSSection(int section) { defaultCMSSection_ = section; }
    bool allowRegistration() const { return allowRegistration_; }
    void setAllowRegistration(bool on) { allowRegistration_ = on; }
    bool albumsEnabled() const { return albumsEnabled_; }
    void setAlbumsEnabled(bool on) { albumsEnabled_ = on; }
    const std::string& adMobPublisherID() const { return adMobPublisherID_; }
    void setAdMobPublisherID(std::string id) { adMobPublisherID_ = std::move(id); }
    const std::string& googleAnalyticsID() const { return googleAnalyticsID_; }
    const std::string& viglinkSubID() const { return viglinkSubID_; }
    void setViglinkSubID(std::string id) { viglinkSubID_ = std::move(id); }
    const std::string& viglinkAPIKey() const { return viglinkAPIKey_; }
    void setViglinkAPIKey(std::string key) { viglinkAPIKey_ = std::move(key); }
    const std::string& facebookApplicationID() const { return facebookApplicationID_; }
    const std::shared_ptr<kit::SocialSession>& facebook() const { return facebookSession_; }

    // Leaves the open forum: saves the cookies and clears the session.
    void forumLogout();
    // Turns off what the open forum's sign-in and check-in switched on (news,
    // registration, albums, ads, analytics, link affiliation), so the next forum starts
    // from its own word only.
    void forgetForumConfig();

    // ---- Credentials --------------------------------------------------------

    struct Credentials {
        std::string username;
        std::string password;
    };
    // Keychain items "u-<id>" and "p-<id>" (service = the bundle identifier),
    // with the origin of the forum's address at saving time beside them.
    // Nothing is saved for a forum whose row has no address.
    bool saveCredentials(int forumID, const std::string& username, const std::string& password);
    // The saved pair, only while the forum's stored address has the origin
    // they were saved for: a forum moved to another host does not get them.
    // Read failures count as no credentials.
    std::optional<Credentials> credentialsForForum(int forumID);
    std::optional<Credentials> credentialsForCurrentForum();
    // Deletion errors are ignored.
    void clearCredentialsForForum(int forumID);
    void clearCredentialsForCurrentForum();
    // A pair that the forum refused is forgotten, unless a newer one was
    // saved while the refused request was out.
    void forgetRefusedCredentials(int forumID, const std::optional<std::string>& username,
        const std::optional<std::string>& password);

    // ---- Cookies ------------------------------------------------------------

    // Shared cookie store -> "CQ_COOKIES", leaving out values over 4000 characters.
    void saveCookies();
    // "CQ_COOKIES" -> shared cookie store, with the same limit; property sets
    // that make no valid cookie are skipped.
    void restoreCookies();
    // {"cookies": [property dictionaries]}.
    const kit::Value& pCookies() const { return cookies_; }

    // ---- Push ---------------------------------------------------------------

    const kit::Bytes& deviceToken() const { return deviceToken_; }
    bool usingPush() const { return usingPush_; }
    bool tryingToUsePush() const { return tryingToUsePush_; }
    bool pushVerified() const { return pushVerified_; }
    void setPushVerified(bool on) { pushVerified_ = on; }
    const std::string& pushUserName() const { return pushUserName_; }
    const std::string& pushPassword() const { return pushPassword_; }

    // Loads the central push account from the keychain ("u-cq", "p-cq").
    void startPush();
    // The device token arrived.
    void initPushWithToken(const kit::Bytes& token);
    // Registers the stored token with the open forum's plug-in when its
    // version supports it.
    void setPushToken();
    // Forgets the central push account.
    void logoutPush();
    // The same for a pair the service refused, unless the account stored
    // since is another.
    void forgetRefusedPush(const std::optional<std::string>& username, const std::optional<std::string>& password);
    // Stores the central push account ("u-cq", "p-cq"); false when the
    // keychain refused.
    bool savePushCredentials(const std::string& username, const std::string& password);

    // ---- Platform and version -----------------------------------------------

    bool isVB() const;
    // 36, 37, 38, 40, 41 or 50; -1 for a platform that is not vBulletin.
    int whichVB() const;
    bool isPHPBB() const { return forumPlatform_ == "phpbb30"; }
    bool isXEN() const { return forumPlatform_ == "xen10"; }
    bool isMYBB() const { return forumPlatform_ == "mybb16"; }
    bool isIPB() const { return forumPlatform_ == "ipb3"; }

    // 1 when ver1 is newer, -1 when older, 0 when equal; trailing ".0" parts
    // do not count. A missing ver1 is newer; a missing ver2 counts as "0".
    static int versionCompare(const std::optional<std::string>& ver1, const std::optional<std::string>& ver2);
    // Whether the open forum's plug-in is at least the version given for its
    // platform (nothing: never).
    bool featureSupported(const std::optional<std::string>& vbVer, const std::optional<std::string>& phpbbVer,
        const std::optional<std::string>& xenVer, const std::optional<std::string>& mybbVer,
        const std::optional<std::string>& ipbVer) const;

    // ---- Utilities ----------------------------------------------------------

    // The web address of a post; empty where the platform has none.
    std::string generatePostURL(int postID);
    std::string generatePostURL(int postID, int threadID);
    static std::string parseSmilies(std::string_view html);
    // "9999", "10K+", "123K+".
    static std::string parsePosts(int count);
    // 32 upper-case hexadecimal digits of the UTF-8 bytes' MD5.
    static std::string md5(std::string_view text);
    static std::string getPlatformString();

    void googleAnalyticsStart(std::string accountID);
    void googleAnalyticsPageview(const std::string& path);
    void initFacebook(std::string applicationID);

private:
    DataManager();

    void installStyleSheet();
    void logoutAnalytics();
    std::optional<std::string> keychainRead(const std::string& account) const;
    bool keychainWrite(const std::string& account, const std::string& value) const;
    void keychainDelete(const std::string& account) const;
    // Reads the central push account into pushUserName_ and pushPassword_;
    // false, with nothing read, unless both are stored.
    bool loadPushCredentials();
    bool pushHidden() const { return hasOption("CQ_HIDE_PUSH_NOTIFICATIONS"); }
    void loadCookieArchive();
    void storeCookieArchive();

    std::unique_ptr<ForumStore> store_;
    std::optional<int> currentForumID_;
    std::string exitURL_;
    kit::Value options_ = kit::Value::object();
    kit::Value defaultPreferences_;
    kit::Color navbarTint_;
    std::shared_ptr<kit::StyleSheet> defaultStyleSheet_;

    bool pollFavorites_ = true;
    bool includePMs_ = true;
    bool includeSubs_ = true;
    int currentDaysBack_ = 3;
    int threadsPerFetch_ = 10;
    int postsPerPage_ = 15;
    int jumpToWhere_ = 1;
    bool showAttachments_ = true;
    int imageAttachmentQuality_ = 3;
    int imageAttachmentType_ = 1;
    bool restoreSession_ = false;
    bool showThreadPreview_ = true;
    bool showSignatures_ = false;
    bool sendSignature_ = false;
    bool showAvatars_ = true;
    bool lockPortrait_ = false;
    bool useRemoteThumbnailer_ = false;
    int previewType_ = 2;
    bool refreshLogin_ = false;
    std::string defaultSignature_;
    bool facebook_ = false;
    int fontSize_ = 2;
    std::vector<Changelog::Entry> lastShownChanges_;

    bool loggedIn_ = false;
    std::string loggedInUsername_;
    std::string forumPlatform_;
    std::optional<std::string> forumVersion_;
    int showAds_ = 0;
    bool showCMS_ = false;
    int defaultCMSSection_ = 0;
    bool allowRegistration_ = false;
    bool albumsEnabled_ = false;
    std::string adMobPublisherID_;
    std::string googleAnalyticsID_;
    std::string viglinkSubID_;
    std::string viglinkAPIKey_;
    std::string facebookApplicationID_;
    std::shared_ptr<kit::SocialSession> facebookSession_;
    kit::Value cookies_ = kit::Value::object();

    kit::Bytes deviceToken_;
    bool usingPush_ = false;
    bool tryingToUsePush_ = false;
    bool pushVerified_ = false;
    std::string pushUserName_;
    std::string pushPassword_;
};

}
