#pragma once

#include "kit/base/Value.h"
#include "kit/image/Image.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace kit {

// Pictures by URL. Decoded pictures stay in memory up to a budget of bytes
// (the least recently used leave first); the bytes as they were fetched stay
// on disk under the caches folder, so a picture survives a restart, up to a
// budget of bytes and an age (the least recently used leave first there too);
// and "bundle://<path>" names a packaged picture in the resources folder.
// Main loop only.
class ImageCache {
public:
    // A screenful of photos decoded at the screen's size, and then some.
    static constexpr std::uint64_t kDefaultMaxByteCount = 32ull * 1024 * 1024;
    // A reader of photo threads would otherwise fill the disk.
    static constexpr std::uint64_t kDefaultMaxDiskBytes = 100ull * 1024 * 1024;
    static constexpr std::chrono::hours kDefaultMaxDiskAge { 24 * 14 };

    // The process's cache. Its disk copies live in <caches>/Images, looked
    // up at each use so that it follows the environment (tests).
    static ImageCache& shared();
    static void resetShared();

    // `folder` holds the disk copies; empty for <caches>/Images.
    explicit ImageCache(std::filesystem::path folder = {});

    // From memory, then the packaged picture or the disk copy (`fromDisk`),
    // which is then kept in memory. Null for an unknown URL.
    std::optional<Image> imageForURL(std::string_view url, bool fromDisk = true);
    bool hasImageForURL(std::string_view url, bool fromDisk = true);
    // Keeps a decoded picture in memory.
    void storeImage(const Image& image, std::string_view url);
    // Writes the fetched bytes as the URL's disk copy.
    void storeData(const Bytes& data, std::string_view url);
    std::optional<Bytes> dataForURL(std::string_view url) const;
    void removeURL(std::string_view url, bool fromDisk = true);
    // Forgets every picture; `fromDisk` also deletes the disk copies.
    void removeAll(bool fromDisk = true);

    // Bytes of decoded pixels kept in memory at most. A picture larger than
    // the whole budget is handed out but not kept.
    std::uint64_t maxByteCount() const { return maxBytes_; }
    void setMaxByteCount(std::uint64_t bytes);
    std::uint64_t byteCount() const { return bytes_; }
    std::size_t memoryCount() const { return entries_.size(); }

    // Bytes of disk copies kept at most, and how long one is kept after its
    // last use (its file's modification time, renewed when it is read).
    // Setting either trims the folder at once; every write trims it too.
    // The folder is listed once, at the first write or trim of the process;
    // after that an index of the copies keeps a write's cost independent of
    // how many there are.
    std::uint64_t maxDiskBytes() const { return maxDiskBytes_; }
    void setMaxDiskBytes(std::uint64_t bytes);
    std::chrono::seconds maxDiskAge() const { return maxDiskAge_; }
    void setMaxDiskAge(std::chrono::seconds age);
    // Lists the folder afresh, then deletes the disk copies older than the
    // age and the least recently used ones until the rest fits the budget.
    void trimDisk();
    // How many times the folder was listed.
    std::size_t diskScans() const { return diskScans_; }

    std::filesystem::path folder() const;
    // Where the URL's disk copy goes (named by a digest of the URL).
    std::filesystem::path pathForURL(std::string_view url) const;

    static bool isBundleURL(std::string_view url);
    // The packaged file that a "bundle://" URL names, when it exists. Names
    // come from post markup too, so a path that is absolute or climbs out of
    // the resources folder names nothing.
    static std::optional<std::filesystem::path> bundlePath(std::string_view url);

private:
    struct Entry {
        std::string url;
        Image image;
        std::uint64_t bytes;
    };
    using Entries = std::list<Entry>;

    using FileTime = std::filesystem::file_time_type;
    // One disk copy in the index, by its file name.
    struct Copy {
        std::uint64_t bytes;
        FileTime used;
    };

    void keep(const Image& image, std::string_view url);
    void drop(Entries::iterator it);
    void trimTo(std::uint64_t budget);
    void scanDisk();
    // The index of the folder shown now, listed when it is not known yet.
    void indexDisk();
    void noteCopy(const std::string& name, std::uint64_t bytes, FileTime used) const;
    void forgetCopy(const std::string& name) const;
    void evictCopies();

    std::filesystem::path folder_;
    std::uint64_t maxBytes_ = kDefaultMaxByteCount;
    std::uint64_t maxDiskBytes_ = kDefaultMaxDiskBytes;
    std::chrono::seconds maxDiskAge_ = kDefaultMaxDiskAge;
    std::uint64_t bytes_ = 0;
    // Most recently used first.
    Entries entries_;
    std::map<std::string, Entries::iterator, std::less<>> byURL_;
    // The disk copies of `indexedFolder_` (none listed yet while it is
    // empty), and the same by last use. A read renews a use, so they change
    // under const reads too.
    std::filesystem::path indexedFolder_;
    mutable std::map<std::string, Copy, std::less<>> copies_;
    mutable std::set<std::pair<FileTime, std::string>> byUse_;
    mutable std::uint64_t diskBytes_ = 0;
    std::size_t diskScans_ = 0;
};

}
