#pragma once

#include "kit/base/Value.h"

#include <filesystem>
#include <memory>
#include <string>

namespace kit {

// Two layers: registered defaults (never saved) under the application's own
// values, which are saved as a file of mode 0600, written atomically.
// Main loop only.
class UserDefaults {
public:
    explicit UserDefaults(std::filesystem::path file);
    // Saves unsaved changes, so a value set without synchronize() survives.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // Under $XDG_CONFIG_HOME/<bundle identifier>/ (or ~/.config).
    static UserDefaults& standard();
    // Drops the standard instance; the next call reads the file again.
    static void resetStandard();

    // Merges into the registration layer.
    void registerDefaults(const Value& dictionary);
    Value objectForKey(const std::string& key) const;
    // A null or absent value removes the key. Refs cannot be saved and are refused.
    void setObject(const std::string& key, Value value);
    void removeObject(const std::string& key);

    std::string stringForKey(const std::string& key) const;
    std::int64_t integerForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;

    // Writes the application layer to disk; false when that failed.
    bool synchronize();
    const std::filesystem::path& file() const { return file_; }
    // Both layers merged, for tests and the settings screen.
    Value dictionaryRepresentation() const;

private:
    void load();
    bool save();
    std::filesystem::path file_;
    Dictionary registered_;
    Dictionary values_;
    bool dirty_ = false;
};

}
