/*
 * Implements the application package as one process-wide Bundle. It holds the bundle name, display
 * name and identifier, and looks up the resource folder. It gives the user's data, cache, config
 * and state folders under the XDG variables, with fallbacks under the home folder, each created on
 * demand with owner-only rights. The temporary folder is made on the first request and cached in a
 * mutable member; resetMain and the destructor delete it. resetMain is registered with
 * SharedInstances at the Base tier.
 */
#include "kit/base/Bundle.h"

#include "kit/base/Log.h"
#include "kit/base/SharedInstances.h"

#include <cstdlib>
#include <system_error>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kit {

namespace {

    std::string envOrEmpty(const char* name)
    {
        const char* v = std::getenv(name);
        return v ? std::string(v) : std::string();
    }

    fs::path homeDir()
    {
        // HOME wins; the password database is asked only when HOME is unset or empty, and "/" is
        // the last resort.
        std::string home = envOrEmpty("HOME");
        if (!home.empty()) {
            return home;
        }
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
            return pw->pw_dir;
        }
        return "/";
    }

    // An XDG variable counts only when it holds an absolute path.
    fs::path xdgDir(const char* variable, const char* fallbackUnderHome)
    {
        std::string v = envOrEmpty(variable);
        if (!v.empty() && v.front() == '/') {
            return v;
        }
        return homeDir() / fallbackUnderHome;
    }

    fs::path ensureDir(const fs::path& dir, fs::perms perms)
    {
        std::error_code ec;
        // Rights are set only when create_directories made a new folder, so an existing folder
        // keeps its mode. A failure is logged, not thrown, and the path is returned anyway, even
        // though it may not exist.
        if (fs::create_directories(dir, ec)) {
            fs::permissions(dir, perms, fs::perm_options::replace, ec);
        }
        if (ec) {
            Log::warning("Cannot create the folder " + dir.string() + ": " + ec.message());
        }
        return dir;
    }

    bool isSafeResourceName(const fs::path& name)
    {
        // Rejects empty names, absolute names and any ".." component, so "a/../b" is refused even
        // though it would stay inside the folder.
        if (name.empty() || name.is_absolute()) {
            return false;
        }
        for (const auto& part : name) {
            if (part == "..") {
                return false;
            }
        }
        return true;
    }

}

Bundle& Bundle::main()
{
    // Created on first use and destroyed at exit, and its destructor then removes the temporary
    // folder.
    static Bundle instance;
    return instance;
}

void Bundle::resetMain()
{
    // Only the temporary folder needs dropping; the other folders are recomputed from the
    // environment on every call.
    main().dropTemporaryDir();
}

Bundle::~Bundle()
{
    dropTemporaryDir();
}

void Bundle::dropTemporaryDir() const
{
    if (!tempDir_.empty()) {
        std::error_code ec;
        // Removal errors are ignored and the path is cleared anyway, so the next temporaryDir call
        // makes a new folder.
        fs::remove_all(tempDir_, ec);
        tempDir_.clear();
    }
}

std::string Bundle::shortVersion() const
{
#ifdef CQ_SHORT_VERSION
    return CQ_SHORT_VERSION;
#else
    return "0.0";
#endif
}

std::string Bundle::bundleVersion() const
{
#ifdef CQ_BUNDLE_VERSION
    return CQ_BUNDLE_VERSION;
#else
    return "0";
#endif
}

void Bundle::setInfo(std::string bundleName, std::string displayName, std::string identifier)
{
    bundleName_ = std::move(bundleName);
    displayName_ = std::move(displayName);
    identifier_ = std::move(identifier);
}

fs::path Bundle::resourceDir() const
{
    // Read on every call, so a change to the environment takes effect at once.
    std::string fromEnv = envOrEmpty("CQ_RESOURCE_DIR");
    if (!fromEnv.empty()) {
        return fromEnv;
    }
    std::error_code ec;
#ifdef CQ_BUILD_RESOURCE_DIR
    // The build tree's folder is used only if it exists; the installed folder is returned without
    // any check.
    if (fs::is_directory(CQ_BUILD_RESOURCE_DIR, ec)) {
        return CQ_BUILD_RESOURCE_DIR;
    }
#endif
#ifdef CQ_INSTALL_RESOURCE_DIR
    return CQ_INSTALL_RESOURCE_DIR;
#else
    return "/usr/local/share/colloquo";
#endif
}

std::optional<fs::path> Bundle::pathForResource(const std::string& name, const std::string& type) const
{
    // Resource names are the program's own, but a name never leaves the folder.
    fs::path relative = type.empty() ? fs::path(name) : fs::path(name + "." + type);
    if (!isSafeResourceName(relative)) {
        return std::nullopt;
    }
    fs::path full = resourceDir() / relative;
    std::error_code ec;
    // Only a regular file counts, so a folder with the same name gives no result.
    if (fs::is_regular_file(full, ec)) {
        return full;
    }
    return std::nullopt;
}

fs::path Bundle::documentsDir() const
{
    // The documents, caches and state folders are named after the bundle name, but the config
    // folder after the identifier.
    return ensureDir(xdgDir("XDG_DATA_HOME", ".local/share") / bundleName_, fs::perms::owner_all);
}

fs::path Bundle::cachesDir() const
{
    return ensureDir(xdgDir("XDG_CACHE_HOME", ".cache") / bundleName_, fs::perms::owner_all);
}

fs::path Bundle::configDir() const
{
    return ensureDir(xdgDir("XDG_CONFIG_HOME", ".config") / identifier_, fs::perms::owner_all);
}

fs::path Bundle::stateDir() const
{
    return ensureDir(xdgDir("XDG_STATE_HOME", ".local/state") / bundleName_, fs::perms::owner_all);
}

fs::path Bundle::temporaryDir() const
{
    if (!tempDir_.empty()) {
        return tempDir_;
    }
    std::string base = envOrEmpty("TMPDIR");
    // An empty or relative TMPDIR is ignored.
    if (base.empty() || base.front() != '/') {
        base = "/tmp";
    }
    // mkdtemp makes the folder with mode 0700 under a name nobody can guess.
    std::string pattern = (fs::path(base) / (bundleName_ + "-XXXXXX")).string();
    // mkdtemp replaces the X's in the pattern in place. On failure tempDir_ stays empty, so an
    // empty path is returned and the next call tries again.
    if (::mkdtemp(pattern.data())) {
        tempDir_ = pattern;
    } else {
        Log::error("Cannot create a temporary folder under " + base);
    }
    return tempDir_;
}

namespace {
    [[maybe_unused]] const bool kResetRegistered = SharedInstances::add(SharedInstances::Tier::Base, [] { Bundle::resetMain(); });
}

}
