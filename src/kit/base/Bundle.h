#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kit {

// The application package: info values, resources and the user's folders.
// Every folder follows the XDG variables, so tests run in a temporary HOME.
class Bundle {
public:
    static Bundle& main();
    // Forgets cached folders after the environment changed (tests). The info
    // values stay.
    static void resetMain();

    Bundle() = default;
    // Removes the private temporary folder.
    ~Bundle();
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    std::string bundleName() const { return bundleName_; } // "Colloquo" or the edition's name
    std::string displayName() const { return displayName_; }
    std::string identifier() const { return identifier_; }
    std::string shortVersion() const;
    std::string bundleVersion() const;
    // Set by the entry point before anything reads them.
    void setInfo(std::string bundleName, std::string displayName, std::string identifier);

    // "<resources>/<name>.<type>" if it exists. The folder is $CQ_RESOURCE_DIR,
    // else the build tree's, else the installed one.
    std::optional<std::filesystem::path> pathForResource(const std::string& name, const std::string& type) const;
    std::filesystem::path resourceDir() const;

    // $XDG_DATA_HOME/<bundle name>, $XDG_CACHE_HOME/<bundle name>, created on demand.
    std::filesystem::path documentsDir() const;
    std::filesystem::path cachesDir() const;
    // $XDG_CONFIG_HOME/<identifier>.
    std::filesystem::path configDir() const;
    // $XDG_STATE_HOME (or ~/.local/state)/<bundle name>: the log.
    std::filesystem::path stateDir() const;
    // A private folder (mode 0700) made once per process, under $TMPDIR or /tmp.
    std::filesystem::path temporaryDir() const;

private:
    void dropTemporaryDir() const;
    std::string bundleName_ = "Colloquo";
    std::string displayName_ = "Colloquo";
    std::string identifier_ = "com.colloquo.app";
    mutable std::filesystem::path tempDir_;
};

}
