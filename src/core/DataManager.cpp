/*
 * Holds the program's shared state about the open forum and the user. It opens the forum store
 * from a private copy of the bundled seed, keeps the edition's options and default preferences,
 * reads the user's preferences into fields and keeps credentials in the keychain, tied to each
 * forum's origin. Only one instance exists at a time: the constructor records itself in a
 * file-level pointer before doing anything else and aborts if one is already there, and
 * resetShared() destroys it. Calls that need the open forum go through currentForumID_ and the
 * store, and they return empty values when no forum is set. Push, cookie and analytics state also
 * live here, and cookies are archived in the user defaults.
 */
#include "core/DataManager.h"
#include "core/DefaultStyleSheet.h"
#include "kit/base/SharedInstances.h"
#include "kit/base/Text.h"
#include "kit/base/URL.h"

#include "core/BuildSettings.h"
#include "core/CQFormDataRequest.h"
#include "core/Edition.h"
#include "core/ForumStore.h"
#include "core/PopupNoticeViewController.h"
#include "core/ReplyHandler.h"
#include "core/SmileyParser.h"
#include "kit/base/Bundle.h"
#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/base/Log.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/UserDefaults.h"
#include "kit/net/CookieJar.h"
#include "kit/net/FormRequest.h"
#include "kit/net/HttpClient.h"
#include "kit/security/Keychain.h"
#include "kit/security/Md5.h"
#include "kit/services/AnalyticsTracker.h"
#include "kit/services/SocialSession.h"
#include "kit/ui/StyleSheet.h"
#include "kit/ui/ViewController.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace cq {

namespace {

// The live hub, set by the constructor, while owner() holds the storage. Keeping them apart lets
// the pointer be valid while the constructor still runs and while the hub is being destroyed.
DataManager* instance = nullptr;

std::unique_ptr<DataManager>& owner()
{
    static std::unique_ptr<DataManager> hub;
    return hub;
}

// Function-local, so a factory set before the hub exists is used for the hub's first style sheet.
DataManager::StyleSheetFactory& factorySlot()
{
    static DataManager::StyleSheetFactory factory;
    return factory;
}

// Counted in UTF-16 code units by cookieTooLong; a cookie whose value is longer is neither saved
// nor restored.
constexpr std::size_t kMaxCookieValueLength = 4000;

// Keeps empty pieces: "1,,2" gives "1", "" and "2", and an empty text gives one empty piece.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        auto at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return parts;
        from = at + 1;
    }
}

std::string join(const std::vector<std::string>& parts, const char* separator)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += separator;
        out += parts[i];
    }
    return out;
}

// The platform's integer reading of text: leading blanks, an optional sign,
// digits; anything else reads as 0.
int intValue(const std::string& text)
{
    return kit::Value(text).intValue();
}

// Only a string Value is measured; a cookie with no Value, or a Value of another type, passes.
bool cookieTooLong(const kit::Value& properties)
{
    const auto& value = properties["Value"];
    return value.isString() && kit::utf16Length(value.string()) > kMaxCookieValueLength;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return;
    // The search resumes after the inserted text, so a replacement that contains `from` is not
    // replaced again: replacing "{x}" with "a{x}" turns "{x}" into "a{x}" once.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}

// ---- Creation -------------------------------------------------------------

DataManager& DataManager::sharedDataManager()
{
    // The constructor sets instance itself, so the pointer is already valid before owner() takes
    // ownership of the new hub.
    if (!instance)
        owner().reset(new DataManager());
    return *instance;
}

void DataManager::resetShared()
{
    // The hub in the slot may still be asked for while it is destroyed.
    auto hub = std::move(owner());
    // The slot is already empty, but instance still points at the dying hub, so a
    // sharedDataManager() call made during its destruction returns that hub instead of making
    // another.
    hub.reset();
    // Cleared last, so the next sharedDataManager() makes a new hub.
    instance = nullptr;
}

void DataManager::setStyleSheetFactory(StyleSheetFactory factory)
{
    factorySlot() = std::move(factory);
}

const DataManager::StyleSheetFactory& DataManager::styleSheetFactory()
{
    return factorySlot();
}

DataManager::DataManager()
{
    // Any construction while a hub exists ends the process instead of replacing the hub.
    if (instance) {
        kit::Log::error("Attempted to allocate a second instance of a singleton.");
        std::abort();
    }
    // Recorded before anything else, so that code run from here that asks
    // for the hub gets this object.
    instance = this;

    // A failed copy or open leaves store_ null, and the process ends below; every later store call
    // relies on store_ being set.
    auto path = copyDBToFinalPath();
    if (path)
        store_ = ForumStore::open(*path);
    // Without the user's own file there is nothing safe to open: a stand-in
    // database would lose everything written to it at the next launch.
    if (!store_) {
        kit::Log::error("DBCopy: Could not initialize Colloquo Database");
        std::exit(1);
    }
    // Runs on every launch, both for a freshly copied seed and for an existing file.
    store_->migrate();

    exitURL_ = "lk://home";
    // Options start empty, so the colorOption read on the next line finds nothing and the tint is
    // always (40, 109, 160) until setNavbarTint changes it.
    options_ = kit::Value::object();
    navbarTint_ = colorOption("CQ_NAVBAR_TINT").value_or(kit::Color::rgb(40, 109, 160));
    // Installs the factory's sheet, or the built-in one when no factory is set or the factory
    // returns null.
    installStyleSheet();
    // Starts from the built-in table; setOptions and setDefaultPreferences change it later.
    defaultPreferences_ = realDefaultPreferences();
}

DataManager::~DataManager() = default;

// Gives the path of the user's store, Colloquo.db in a folder named after the bundle under the
// documents directory, and copies the bundled seed there when the file is missing. Gives nullopt
// when neither works, and also when that name exists but is not a directory, which is left
// untouched.
std::optional<std::filesystem::path> DataManager::copyDBToFinalPath()
{
    const auto& bundle = kit::Bundle::main();
    std::filesystem::path folder = bundle.documentsDir() / bundle.bundleName();
    std::filesystem::path file = folder / "Colloquo.db";
    auto seed = bundle.pathForResource("Colloquo", "sqlite");
    // Shared by both lambdas and the checks below; the error from the last step that failed is the
    // one that gets logged.
    std::error_code error;

    // The store holds who the user is on which forum: like the defaults, it is
    // the user's alone (a store made before this rule is brought in line too).
    auto keepPrivate = [&] {
        // Permission failures are ignored, so a folder or file that cannot be restricted is still
        // used.
        std::error_code ignored;
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ignored);
        if (std::filesystem::exists(file, ignored))
            std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                std::filesystem::perm_options::replace, ignored);
    };
    // Fails with no_such_file_or_directory when the bundle carries no seed.
    auto copySeed = [&]() -> bool {
        if (!seed) {
            error = std::make_error_code(std::errc::no_such_file_or_directory);
            return false;
        }
        // Copied beside the final name and then renamed, so that a copy cut
        // short never looks like the user's database at the next launch.
        auto partial = file;
        partial += ".partial";
        // overwrite_existing replaces a partial file left behind by an earlier copy that was cut
        // short.
        if (!std::filesystem::copy_file(*seed, partial, std::filesystem::copy_options::overwrite_existing, error))
            return false;
        // Restricted before the rename, so the final name never exists with wider permissions.
        std::filesystem::permissions(partial, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            std::filesystem::perm_options::replace, error);
        if (error)
            return false;
        std::filesystem::rename(partial, file, error);
        return !error;
    };

    // With an error code, status() does not throw; a missing folder gives a not-found status,
    // which falls through to the creation path.
    auto status = std::filesystem::status(folder, error);
    if (std::filesystem::is_directory(status)) {
        keepPrivate();
        // An existing file is used as it is and is never overwritten by the seed.
        if (std::filesystem::exists(file, error))
            return file;
        if (copySeed())
            return file;
        kit::Log::error(kit::format("DBCopy: Error copying database = %@", { kit::arg(error.message()) }));
        return std::nullopt;
    }
    // Something other than a directory has that name, and nothing is created or copied over it.
    if (std::filesystem::exists(status))
        return std::nullopt;

    // A failure here is only logged; if the folder really is missing, the copy below fails and the
    // result is nullopt.
    if (!std::filesystem::create_directories(folder, error))
        kit::Log::error("DBCopy: Failed to create directory.");
    keepPrivate();
    if (copySeed())
        return file;
    kit::Log::error(kit::format("DBCopy: Failed to copy database %@ to %@: error = %@",
        { kit::arg(seed ? seed->string() : std::string("(none)")), kit::arg(file.string()), kit::arg(error.message()) }));
    return std::nullopt;
}

// ---- Forum store ----------------------------------------------------------

std::optional<int> DataManager::cacheForumInfo(int forumID, const std::optional<std::string>& forumName,
    const std::optional<std::string>& forumURL, const std::optional<std::string>& favs,
    const std::optional<kit::Bytes>& iconData)
{
    return store_->cacheForumInfo(forumID, forumName, forumURL, favs, iconData);
}

std::optional<int> DataManager::cacheForumInfo(const kit::Value& record)
{
    return store_->cacheForumInfo(record);
}

kit::Value DataManager::getForumInfoForForumID(const kit::Value& forumID)
{
    // An ID that cannot be read from the Value gives an empty Value without asking the store.
    auto id = ForumStore::forumIDFromValue(forumID);
    if (!id)
        return {};
    return store_->forumInfo(*id);
}

kit::Value DataManager::getCurrentForumInfo()
{
    // No forum, or an ID of 0 or below, gives an empty Value without asking the store.
    if (!currentForumID_ || *currentForumID_ <= 0)
        return {};
    return store_->forumInfo(*currentForumID_);
}

std::optional<std::string> DataManager::forumRequestURL()
{
    if (!currentForumID_)
        return std::nullopt;
    return store_->forumURL(*currentForumID_);
}

std::vector<std::string> DataManager::getCurrentForumFavorites(bool withoutForumItself)
{
    auto info = getCurrentForumInfo();
    const auto& favs = info["favs"];
    // The favorites are one comma-separated string in the forum's row; a missing, non-string or
    // empty value gives an empty list.
    if (!favs.isString() || favs.string().empty())
        return {};
    auto list = split(favs.string(), ',');
    if (withoutForumItself)
        std::erase_if(list, [](const std::string& entry) { return intValue(entry) < 1; });
    return list;
}

bool DataManager::isFavoriteForum(int subforumID)
{
    auto info = getCurrentForumInfo();
    const auto& favs = info["favs"];
    if (!favs.isString() || favs.string().empty())
        return false;
    auto list = split(favs.string(), ',');
    // Compares integer readings, so "007" matches 7, while setFavoriteForum compares the decimal
    // text exactly.
    return std::any_of(list.begin(), list.end(), [&](const std::string& entry) { return intValue(entry) == subforumID; });
}

void DataManager::setFavoriteForum(int subforumID, bool favorite, const std::string& favoriteName)
{
    // Without an open forum there is no row to change; writing one would
    // store a row of nulls.
    auto record = getCurrentForumInfo();
    if (!record.isObject())
        return;
    std::string favs = record["favs"].isString() ? record["favs"].string() : std::string();
    std::vector<std::string> list;
    if (!favs.empty())
        list = split(favs, ',');
    // The entry is the ID's decimal text. Adding skips an exact duplicate, and removing drops
    // every exact match.
    std::string entry = kit::format("%d", { kit::arg(subforumID) });
    if (favorite) {
        if (std::find(list.begin(), list.end(), entry) == list.end())
            list.push_back(entry);
    } else {
        std::erase(list, entry);
    }
    record.set("favs", join(list, ","));
    // A failed write stops here, so no change is announced for a row that was not stored.
    if (!cacheForumInfo(record))
        return;

    // Only the multi-forum edition announces the change. subforumID goes out as its text entry,
    // and a name is added only for IDs of 1 or more when a name was given.
    if (!cqIsBranded) {
        kit::Value change = kit::Value::object();
        change.set("forumID", record["forumID"]);
        change.set("subforumID", entry);
        change.set("favorite", favorite);
        if (subforumID >= 1 && !favoriteName.empty())
            change.set("name", favoriteName);
        kit::NotificationCenter::defaultCenter().post("favoriteChanged", change);
    }
}

void DataManager::setCurrentForumID(std::optional<int> forumID)
{
    currentForumID_ = forumID;
}

void DataManager::setExitURL(std::string url)
{
    exitURL_ = std::move(url);
}

// ---- Configuration --------------------------------------------------------

void DataManager::setOptions(kit::Value options)
{
    // Anything but an object becomes an empty object, so option lookups never meet another type.
    options_ = options.isObject() ? std::move(options) : kit::Value::object();
    const auto& overrides = options_["CQ_DEFAULT_PREFERENCE_OVERRIDE"];
    // The overrides are laid over the current defaults key by key, and keys they do not name are
    // kept; a later setDefaultPreferences replaces the whole result.
    if (overrides.isObject()) {
        kit::Value preferences = defaultPreferences_;
        for (const auto& [key, value] : overrides.dict())
            preferences.set(key, value);
        defaultPreferences_ = std::move(preferences);
    }
}

std::optional<kit::Color> DataManager::colorOption(std::string_view key) const
{
    const auto& value = option(key);
    // Only three or four numeric components count: [40,109,160] gives alpha 1.0 and
    // [40,109,160,0.5] gives alpha 0.5, while anything else gives nullopt.
    if (!value.isArray() || (value.size() != 3 && value.size() != 4))
        return std::nullopt;
    for (const auto& component : value.items())
        if (!component.isNumber())
            return std::nullopt;
    double alpha = value.size() == 4 ? value[3].doubleValue() : 1.0;
    // The red, green and blue components are read as integers; only alpha keeps its fraction.
    return kit::Color::rgb(value[0].intValue(), value[1].intValue(), value[2].intValue(), alpha);
}

void DataManager::setNavbarTint(const kit::Color& tint)
{
    // An unchanged tint returns early. A changed tint rebuilds the global sheet only while no
    // explicit default sheet is set, so an explicit sheet is never replaced here.
    if (tint == navbarTint_)
        return;
    navbarTint_ = tint;
    if (!defaultStyleSheet_)
        installStyleSheet();
}

void DataManager::setDefaultStyleSheet(std::shared_ptr<kit::StyleSheet> sheet)
{
    defaultStyleSheet_ = std::move(sheet);
    // A null sheet falls back to the factory's sheet or the built-in one, as at construction.
    if (defaultStyleSheet_)
        kit::StyleSheet::setGlobal(defaultStyleSheet_);
    else
        installStyleSheet();
}

void DataManager::installStyleSheet()
{
    const auto& factory = factorySlot();
    std::shared_ptr<kit::StyleSheet> sheet = factory ? factory() : nullptr;
    kit::StyleSheet::setGlobal(sheet ? sheet : std::make_shared<DefaultStyleSheet>());
}

bool DataManager::allowsOrientation(kit::Orientation orientation) const
{
    // With portrait locked, only upright portrait is allowed. Otherwise tablets allow every
    // orientation and other devices allow all but upside-down portrait.
    if (pLockPortrait())
        return orientation == kit::Orientation::Portrait;
    return kit::Device::current().isTablet() || orientation != kit::Orientation::PortraitUpsideDown;
}

// ---- Preferences ----------------------------------------------------------

namespace {

enum class Kind { Bool, Int, Text };

struct Preference {
    const char* key;
    Kind kind;
    kit::Value defaultValue;
};

// Each preference's key, kind and the value used when the user has none; realDefaultPreferences
// builds the defaults from it.
const std::vector<Preference>& preferenceTable()
{
    static const std::vector<Preference> table = {
        { "CQ_POLL_FAVORITES", Kind::Bool, true },
        { "CQ_INCLUDE_PMS", Kind::Bool, true },
        { "CQ_INCLUDE_SUBS", Kind::Bool, true },
        { "CQ_SHOW_ATTACHMENTS", Kind::Bool, true },
        { "CQ_JUMP_TO_WHERE", Kind::Int, 1 },
        { "CQ_CURRENT_DAYS_BACK", Kind::Int, 3 },
        { "CQ_THREADS_PER_FETCH", Kind::Int, 10 },
        { "CQ_POSTS_PER_PAGE", Kind::Int, 15 },
        { "CQ_IMAGE_ATTACHMENT_QUALITY", Kind::Int, 3 },
        { "CQ_IMAGE_ATTACHMENT_TYPE", Kind::Int, 1 },
        { "CQ_RESTORE_SESSION", Kind::Bool, false },
        { "CQ_SHOW_THREAD_PREVIEW", Kind::Bool, true },
        { "CQ_SHOW_SIGNATURES", Kind::Bool, false },
        { "CQ_SHOW_AVATARS", Kind::Bool, true },
        { "CQ_SEND_SIGNATURE", Kind::Bool, false },
        { "CQ_DEFAULT_SIGNATURE", Kind::Text, "Sent using {appname}" },
        { "CQ_PREVIEW_TYPE", Kind::Int, 2 },
        { "CQ_USE_REMOTE_THUMBNAILER", Kind::Bool, false },
        { "CQ_LOCK_PORTRAIT", Kind::Bool, false },
        { "CQ_ENABLE_FACEBOOK", Kind::Bool, false },
        { "CQ_REFRESH_LOGIN", Kind::Bool, false },
        { "CQ_FONT_SIZE", Kind::Int, 2 },
    };
    return table;
}

}

// Built from the table alone, without the options' overrides, which setOptions lays on afterwards.
kit::Value DataManager::realDefaultPreferences()
{
    kit::Value defaults = kit::Value::object();
    for (const auto& preference : preferenceTable())
        defaults.set(preference.key, preference.defaultValue);
    return defaults;
}

void DataManager::setDefaultPreferences(kit::Value preferences)
{
    // Replaces the defaults as a whole, including any overrides setOptions added; a non-object
    // leaves no defaults at all.
    defaultPreferences_ = preferences.isObject() ? std::move(preferences) : kit::Value::object();
}

void DataManager::readPreferences()
{
    auto& defaults = kit::UserDefaults::standard();
    defaults.synchronize();
    // Registered before any of the reads below, which all take their values from this defaults
    // store.
    defaults.registerDefaults(defaultPreferences_);

    auto flag = [&](const char* key) { return defaults.boolForKey(key); };
    auto number = [&](const char* key) { return static_cast<int>(defaults.integerForKey(key)); };
    pollFavorites_ = flag("CQ_POLL_FAVORITES");
    includePMs_ = flag("CQ_INCLUDE_PMS");
    includeSubs_ = flag("CQ_INCLUDE_SUBS");
    showAttachments_ = flag("CQ_SHOW_ATTACHMENTS");
    jumpToWhere_ = number("CQ_JUMP_TO_WHERE");
    currentDaysBack_ = number("CQ_CURRENT_DAYS_BACK");
    threadsPerFetch_ = number("CQ_THREADS_PER_FETCH");
    postsPerPage_ = number("CQ_POSTS_PER_PAGE");
    imageAttachmentQuality_ = number("CQ_IMAGE_ATTACHMENT_QUALITY");
    imageAttachmentType_ = number("CQ_IMAGE_ATTACHMENT_TYPE");
    restoreSession_ = flag("CQ_RESTORE_SESSION");
    showThreadPreview_ = flag("CQ_SHOW_THREAD_PREVIEW");
    showSignatures_ = flag("CQ_SHOW_SIGNATURES");
    showAvatars_ = flag("CQ_SHOW_AVATARS");
    sendSignature_ = flag("CQ_SEND_SIGNATURE");
    previewType_ = number("CQ_PREVIEW_TYPE");
    useRemoteThumbnailer_ = flag("CQ_USE_REMOTE_THUMBNAILER");
    lockPortrait_ = flag("CQ_LOCK_PORTRAIT");
    facebook_ = flag("CQ_ENABLE_FACEBOOK");
    refreshLogin_ = flag("CQ_REFRESH_LOGIN");
    fontSize_ = number("CQ_FONT_SIZE");

    const auto& bundle = kit::Bundle::main();
    // The placeholders are filled in and the result is written back, so the stored signature stays
    // filled from then on. "Sent using {appname}" becomes "Sent using Colloquo" in the multi-forum
    // edition and uses the bundle name when branded.
    std::string signature = defaults.stringForKey("CQ_DEFAULT_SIGNATURE");
    replaceAll(signature, "{device}", kit::Device::current().model);
    replaceAll(signature, "{appname}", cqIsBranded ? bundle.bundleName() : std::string("Colloquo"));
    defaultSignature_ = signature;
    defaults.setObject("CQ_DEFAULT_SIGNATURE", signature);

    // Records the running version; loadCookieArchive then reads or creates the cookie archive in
    // the same store before the final write.
    defaults.setObject("CQ_VERSION", bundle.shortVersion());
    loadCookieArchive();
    defaults.synchronize();
}

void DataManager::showChanged(const std::shared_ptr<kit::ViewController>& presenter)
{
    auto& defaults = kit::UserDefaults::standard();
    auto stored = defaults.objectForKey("CQ_LAST_LAUNCHED_VERSION");
    // With no recorded version, "1.0.0" is used, so a first launch shows every entry newer than
    // that.
    std::string last = stored.isString() ? stored.string() : std::string("1.0.0");
    // Written before comparing, so the notice shows once per update.
    defaults.setObject("CQ_LAST_LAUNCHED_VERSION", kit::Bundle::main().shortVersion());
    defaults.synchronize();

    lastShownChanges_.clear();
    // Keeps only entries strictly newer than the last launched version: with a last version of
    // "2.1", an entry "2.1.0" trims to "2.1", counts as equal and is left out, while "2.2" is
    // shown.
    for (const auto& entry : Changelog::entries())
        if (versionCompare(entry.version, last) > 0)
            lastShownChanges_.push_back(entry);
    // The list stays in lastShownChanges_ even when there is no presenter to show it.
    if (lastShownChanges_.empty() || !presenter)
        return;

    auto notice = std::make_shared<PopupNoticeViewController>();
    notice->setChanged(lastShownChanges_);
    presenter->presentModalViewController(notice, true);
}

// ---- Session --------------------------------------------------------------

void DataManager::forumLogout()
{
    // The cookies are saved before the session state is cleared.
    saveCookies();
    loggedIn_ = false;
    loggedInUsername_.clear();
    currentForumID_.reset();
    forgetForumConfig();
}

void DataManager::forgetForumConfig()
{
    logoutAnalytics();
    adMobPublisherID_.clear();
    showAds_ = 0;
    showCMS_ = false;
    allowRegistration_ = false;
    albumsEnabled_ = false;
    viglinkSubID_.clear();
    viglinkAPIKey_.clear();
}

void DataManager::logoutAnalytics()
{
    // The tracker is stopped only when an account was started.
    if (googleAnalyticsID_.empty())
        return;
    kit::AnalyticsTracker::shared().stop();
    googleAnalyticsID_.clear();
}

// ---- Push -----------------------------------------------------------------

void DataManager::startPush()
{
    // Push is tried only when it is shown and both stored credentials are present; on success
    // loadPushCredentials also fills the name and password fields.
    if (pushHidden() || !loadPushCredentials())
        return;
    tryingToUsePush_ = true;
}

void DataManager::initPushWithToken(const kit::Bytes& token)
{
    // With push hidden, both flags are cleared and the token is not kept.
    if (pushHidden()) {
        tryingToUsePush_ = false;
        usingPush_ = false;
        return;
    }
    deviceToken_ = token;
    usingPush_ = false;
    if (cqIsBranded) {
        // The forum learns the token either way; the central account is in
        // use only with its stored name and password.
        tryingToUsePush_ = true;
        usingPush_ = loadPushCredentials();
        setPushToken();
        return;
    }
    // Without stored credentials the multi-forum edition sends nothing, though the token is
    // already kept.
    if (!loadPushCredentials())
        return;
    usingPush_ = true;
    tryingToUsePush_ = true;
    // The plain client: no fixed fields, no cookie saving, nobody listening.
    // One command on the push account at a time, with the settings' sign-in,
    // creation and sign-out, and the launcher's badge report.
    auto request = kit::FormRequest::create(BuildSettings::current().centralRequestURL());
    request->setPostValue("cmd", "push");
    request->setPostValue("username", pushUserName_);
    request->setPostValue("password", pushPassword_);
    request->setPostValue("token", CQFormDataRequest::dataDescription(deviceToken_));
    request->setPostValue("active", "1");
    ReplyHandler::sendUnwatched({ "push", "push account" }, std::move(request));
}

void DataManager::setPushToken()
{
    // Needs the forum's version to be at least the minimum listed for its platform; an unknown
    // platform or version sends nothing.
    if (!featureSupported("1.7.3", "1.3.2", "1.1.3", "1.1.5", "1.0.10"))
        return;
    auto base = forumRequestURL();
    if (!base)
        return;
    // Uses the forum's own endpoint under its request address, and the key's target is that
    // address, so the key is distinct for each forum.
    auto request = CQFormDataRequest::requestWithURL(*base + "/colloquo/request.php");
    request->setPostValue("cmd", "set_push_token");
    request->setPostValue("token", deviceToken_);
    ReplyHandler::sendUnwatched({ "set_push_token", *base }, std::move(request));
}

void DataManager::logoutPush()
{
    if (pushHidden())
        return;
    // Deletes the stored pair, then clears the copies in memory and both flags.
    keychainDelete("u-cq");
    keychainDelete("p-cq");
    usingPush_ = false;
    tryingToUsePush_ = false;
    pushUserName_.clear();
    pushPassword_.clear();
}

void DataManager::forgetRefusedPush(const std::optional<std::string>& username, const std::optional<std::string>& password)
{
    // Forgets the pair only when the refused one is the pair in use: a refusal of an older pair
    // leaves a newer one in place, and a missing name or password never matches.
    if (username == pushUserName_ && password == pushPassword_)
        logoutPush();
}

bool DataManager::savePushCredentials(const std::string& username, const std::string& password)
{
    // The password is written only if the user name was written.
    return keychainWrite("u-cq", username) && keychainWrite("p-cq", password);
}

bool DataManager::loadPushCredentials()
{
    auto username = keychainRead("u-cq").value_or("");
    auto password = keychainRead("p-cq").value_or("");
    // Either part missing or empty counts as no credentials, and the fields keep their previous
    // values.
    if (username.empty() || password.empty())
        return false;
    pushUserName_ = std::move(username);
    pushPassword_ = std::move(password);
    return true;
}

// ---- Credentials ----------------------------------------------------------

namespace {

// Builds account names such as "u-12" for forum 12; the kinds used below are 'o' for the origin,
// 'u' for the user name and 'p' for the password.
std::string forumAccount(char kind, int forumID)
{
    return kit::format("%@-%d", { kit::arg(std::string(1, kind)), kit::arg(forumID) });
}

std::optional<std::string> originOf(const std::optional<std::string>& url)
{
    if (!url)
        return std::nullopt;
    auto parts = kit::URL::parse(*url);
    // An address with no authority or no host gives nullopt, so credentials can never be saved for
    // such a forum.
    if (!parts || !parts->hasAuthority || parts->host.empty())
        return std::nullopt;
    return kit::format("%@://%@:%d", { kit::arg(parts->scheme), kit::arg(parts->normalizedHost()), kit::arg(parts->effectivePort()) });
}

}

std::optional<std::string> DataManager::keychainRead(const std::string& account) const
{
    // Entries are filed under the bundle identifier, and any failure, including a missing entry,
    // reads as nullopt.
    auto result = kit::Keychain::shared()->password(kit::Bundle::main().identifier(), account);
    if (!result.ok())
        return std::nullopt;
    return result.secret;
}

bool DataManager::keychainWrite(const std::string& account, const std::string& value) const
{
    return kit::Keychain::shared()->setPassword(kit::Bundle::main().identifier(), account, value).ok();
}

void DataManager::keychainDelete(const std::string& account) const
{
    kit::Keychain::shared()->deletePassword(kit::Bundle::main().identifier(), account);
}

bool DataManager::saveCredentials(int forumID, const std::string& username, const std::string& password)
{
    // The origin goes with the pair, so that a forum whose address changes
    // in the store does not send the password to its new host.
    auto origin = originOf(store_->forumURL(forumID));
    // A forum whose address has no origin cannot save credentials.
    if (!origin)
        return false;
    // The origin is written first, and each write runs only if the one before it succeeded;
    // credentialsForForum refuses the pair unless the stored origin matches.
    return keychainWrite(forumAccount('o', forumID), *origin) && keychainWrite(forumAccount('u', forumID), username)
        && keychainWrite(forumAccount('p', forumID), password);
}

std::optional<DataManager::Credentials> DataManager::credentialsForForum(int forumID)
{
    auto origin = originOf(store_->forumURL(forumID));
    auto savedFor = keychainRead(forumAccount('o', forumID));
    // A forum whose stored address now has another origin gets no credentials, though the pair
    // stays in the keychain until it is cleared.
    if (!origin || !savedFor || *origin != *savedFor)
        return std::nullopt;
    auto username = keychainRead(forumAccount('u', forumID));
    auto password = keychainRead(forumAccount('p', forumID));
    if (!username || !password)
        return std::nullopt;
    return Credentials { *username, *password };
}

std::optional<DataManager::Credentials> DataManager::credentialsForCurrentForum()
{
    if (!currentForumID_)
        return std::nullopt;
    return credentialsForForum(*currentForumID_);
}

void DataManager::clearCredentialsForForum(int forumID)
{
    keychainDelete(forumAccount('u', forumID));
    keychainDelete(forumAccount('p', forumID));
    keychainDelete(forumAccount('o', forumID));
}

void DataManager::clearCredentialsForCurrentForum()
{
    if (currentForumID_)
        clearCredentialsForForum(*currentForumID_);
}

void DataManager::forgetRefusedCredentials(int forumID, const std::optional<std::string>& username,
    const std::optional<std::string>& password)
{
    // The stored pair is read through the origin check, so a pair saved for an old origin is not
    // cleared here.
    auto stored = credentialsForForum(forumID);
    if (stored && username == stored->username && password == stored->password)
        clearCredentialsForForum(forumID);
}

// ---- Cookies --------------------------------------------------------------

void DataManager::saveCookies()
{
    kit::Value kept = kit::Value::array();
    // Only cookies within the length limit are kept, and the archive's cookie list is replaced as
    // a whole.
    for (const auto& cookie : kit::HttpClient::shared().cookieJar().cookies())
        if (!cookieTooLong(cookie))
            kept.push(cookie);
    cookies_.set("cookies", std::move(kept));
    storeCookieArchive();
}

void DataManager::restoreCookies()
{
    auto& jar = kit::HttpClient::shared().cookieJar();
    // Entries that are not objects, or are too long, are skipped; a cookie the jar refuses is only
    // logged.
    for (const auto& cookie : cookies_["cookies"].items()) {
        if (!cookie.isObject() || cookieTooLong(cookie))
            continue;
        if (!jar.addCookie(cookie))
            kit::Log::debug("Cookies: a saved cookie was not valid and was skipped");
    }
}

void DataManager::loadCookieArchive()
{
    // The archive lives in the defaults file, which only the user can read.
    auto stored = kit::UserDefaults::standard().objectForKey("CQ_COOKIES");
    // A missing or malformed archive is replaced by an empty one, which is written at once.
    if (stored.isObject()) {
        cookies_ = stored;
        return;
    }
    cookies_ = kit::Value::object();
    storeCookieArchive();
}

void DataManager::storeCookieArchive()
{
    auto& defaults = kit::UserDefaults::standard();
    defaults.setObject("CQ_COOKIES", cookies_);
    defaults.synchronize();
}

// ---- Platform and version -------------------------------------------------

namespace {

// Maps a platform code to its number; whichVB returns -1 for any other code, and isVB is false for
// it.
struct VBCode {
    const char* code;
    int version;
};

constexpr VBCode kVBCodes[] = {
    { "vb36", 36 }, { "vb37", 37 }, { "vb38", 38 }, { "vb40", 40 }, { "vb41", 41 }, { "vb50", 50 },
};

}

bool DataManager::isVB() const
{
    return whichVB() != -1;
}

int DataManager::whichVB() const
{
    for (const auto& vb : kVBCodes)
        if (forumPlatform_ == vb.code)
            return vb.version;
    return -1;
}

int DataManager::versionCompare(const std::optional<std::string>& ver1, const std::optional<std::string>& ver2)
{
    // A missing first version counts as newer, so featureSupported reports a platform with no
    // minimum given as unsupported.
    if (!ver1)
        return 1;
    // Trailing ".0" pieces are dropped, so "1.2.0" and "1.2" compare as equal.
    auto trim = [](std::string version) {
        while (version.size() >= 2 && version.compare(version.size() - 2, 2, ".0") == 0)
            version.resize(version.size() - 2);
        return version;
    };
    // A missing second version used to crash; it reads as "0".
    auto first = split(trim(*ver1), '.');
    auto second = split(trim(ver2.value_or("0")), '.');
    // Compares piece by piece as integers: for "1.10" against "1.9", 10 is greater than 9, giving
    // 1. A piece that is not a number reads as 0.
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (i >= second.size())
            return 1;
        int a = intValue(first[i]);
        int b = intValue(second[i]);
        if (b < a)
            return 1;
        if (a < b)
            return -1;
    }
    // When all the shared pieces are equal, the version with more pieces is newer: "1.2" against
    // "1.2.1" gives -1.
    return second.size() > first.size() ? -1 : 0;
}

bool DataManager::featureSupported(const std::optional<std::string>& vbVer, const std::optional<std::string>& phpbbVer,
    const std::optional<std::string>& xenVer, const std::optional<std::string>& mybbVer,
    const std::optional<std::string>& ipbVer) const
{
    // An unknown forum version supports nothing.
    if (!forumVersion_)
        return false;
    // Compares the minimum for the forum's platform with its version; the platform checks are
    // tried in order and the first match decides.
    auto atLeast = [&](const std::optional<std::string>& minimum) { return versionCompare(minimum, forumVersion_) <= 0; };
    if (isVB())
        return atLeast(vbVer);
    if (isPHPBB())
        return atLeast(phpbbVer);
    if (isXEN())
        return atLeast(xenVer);
    if (isMYBB())
        return atLeast(mybbVer);
    if (isIPB())
        return atLeast(ipbVer);
    return false;
}

// ---- Utilities ------------------------------------------------------------

std::string DataManager::generatePostURL(int postID)
{
    auto base = forumRequestURL();
    if (!base)
        return {};
    // vb50 is the one code left out, and it gets an empty address, as an unknown platform does.
    if (isVB() && whichVB() != 50)
        return kit::format("%@/showthread.php?p=%d", { kit::arg(*base), kit::arg(postID) });
    if (isPHPBB())
        return kit::format("%@/viewtopic.php?p=%d", { kit::arg(*base), kit::arg(postID) });
    return {};
}

std::string DataManager::generatePostURL(int postID, int threadID)
{
    auto base = forumRequestURL();
    if (!base)
        return {};
    if (isMYBB())
        return kit::format("%@/showthread.php?tid=%d&pid=%d#pid%d",
            { kit::arg(*base), kit::arg(threadID), kit::arg(postID), kit::arg(postID) });
    if (isIPB())
        return kit::format("%@/index.php?/topic/%d-/page__view__findpost__p__%d",
            { kit::arg(*base), kit::arg(threadID), kit::arg(postID) });
    return {};
}

std::string DataManager::parseSmilies(std::string_view html)
{
    return SmileyParser::parse(html);
}

std::string DataManager::parsePosts(int count)
{
    // Above 9999 the count is shown in thousands, rounded down: 12345 gives "12K+", while 9999
    // stays "9999".
    if (count > 9999)
        return kit::format("%dK+", { kit::arg(count / 1000) });
    return kit::format("%d", { kit::arg(count) });
}

std::string DataManager::md5(std::string_view text)
{
    return kit::Md5::hexDigest(text);
}

std::string DataManager::getPlatformString()
{
    const auto& device = kit::Device::current();
    // A model that names a simulator is returned as it is. Otherwise the machine identifier is
    // looked up in the table, and an unknown identifier is returned unchanged.
    if (device.model.find("Simulator") != std::string::npos)
        return device.model;
    static const std::pair<const char*, const char*> names[] = {
        { "iPhone1,1", "iPhone 1G" },
        { "iPhone1,2", "iPhone 3G" },
        { "iPhone2,1", "iPhone 3GS" },
        { "iPhone3,1", "iPhone 4" },
        { "iPod1,1", "iPod Touch 1G" },
        { "iPod2,1", "iPod Touch 2G" },
        { "iPod3,1", "iPod Touch 3G" },
        { "iPod4,1", "iPod Touch 4G" },
        { "iPad1,1", "iPad" },
        { "iPad2,1", "iPad 2 (WiFi)" },
        { "iPad2,2", "iPad 2 (GSM)" },
        { "iPad2,3", "iPad 2 (CDMA)" },
        { "i386", "Simulator" },
    };
    for (const auto& [machine, name] : names)
        if (device.machine == machine)
            return name;
    return device.machine;
}

void DataManager::googleAnalyticsStart(std::string accountID)
{
    // Stored first; googleAnalyticsPageview and logoutAnalytics test it to know whether tracking
    // is running.
    googleAnalyticsID_ = std::move(accountID);
    kit::AnalyticsTracker::shared().start(googleAnalyticsID_, 60);
}

void DataManager::googleAnalyticsPageview(const std::string& path)
{
    // Nothing is tracked until googleAnalyticsStart has run, and the three custom variables are
    // set again before each page view.
    if (googleAnalyticsID_.empty())
        return;
    auto& tracker = kit::AnalyticsTracker::shared();
    std::string deviceType = getPlatformString();
    std::string deviceVersion = kit::Device::current().systemVersion;
    std::string appVersion = kit::Bundle::main().shortVersion();
    tracker.setCustomVariable(1, "device_type", deviceType);
    tracker.setCustomVariable(2, "device_version", deviceVersion);
    tracker.setCustomVariable(3, "colloquo_version", appVersion);
    tracker.trackPageview(path);
    if (cqIsDebug)
        kit::Log::info(kit::format("GAN: Tracking %@, Variables: device_type: %@ device_version: %@ colloquo_version: %@",
            { kit::arg(path), kit::arg(deviceType), kit::arg(deviceVersion), kit::arg(appVersion) }));
}

void DataManager::initFacebook(std::string applicationID)
{
    facebookApplicationID_ = std::move(applicationID);
    // The session is made once, with the first ID; a later call changes the stored ID but keeps
    // the existing session.
    if (!facebookSession_)
        facebookSession_ = std::make_shared<kit::SocialSession>(facebookApplicationID_);
}

namespace {
    // Lets SharedInstances reset the hub along with the other System-tier instances; the flag
    // itself is not read.
    [[maybe_unused]] const bool kResetRegistered = kit::SharedInstances::add(kit::SharedInstances::Tier::System, [] { DataManager::resetShared(); });
}

}
