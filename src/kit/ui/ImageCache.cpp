#include "kit/ui/ImageCache.h"

#include "kit/base/Bundle.h"
#include "kit/base/Log.h"
#include "kit/base/SharedInstances.h"
#include "kit/security/Md5.h"

#include <fstream>
#include <iterator>
#include <memory>

namespace kit {

namespace {

    constexpr std::string_view kBundleScheme = "bundle://";

    std::unique_ptr<ImageCache>& sharedSlot()
    {
        static std::unique_ptr<ImageCache> cache;
        return cache;
    }

}

ImageCache& ImageCache::shared()
{
    auto& slot = sharedSlot();
    if (!slot) {
        slot = std::make_unique<ImageCache>();
    }
    return *slot;
}

void ImageCache::resetShared()
{
    sharedSlot().reset();
}

ImageCache::ImageCache(std::filesystem::path folder)
    : folder_(std::move(folder))
{
}

std::filesystem::path ImageCache::folder() const
{
    return folder_.empty() ? Bundle::main().cachesDir() / "Images" : folder_;
}

std::filesystem::path ImageCache::pathForURL(std::string_view url) const
{
    return folder() / Md5::hexDigest(url);
}

bool ImageCache::isBundleURL(std::string_view url)
{
    return url.substr(0, kBundleScheme.size()) == kBundleScheme;
}

std::optional<std::filesystem::path> ImageCache::bundlePath(std::string_view url)
{
    if (!isBundleURL(url)) {
        return std::nullopt;
    }
    // Normalising first folds "a/../.." into "..", so the checks below see where the path really
    // leads.
    const std::filesystem::path relative = std::filesystem::path(std::string(url.substr(kBundleScheme.size()))).lexically_normal();
    // Empty, absolute or rooted paths and any that start by climbing are refused: "x/../../y"
    // normalises to "../y".
    if (relative.empty() || relative.is_absolute() || relative.has_root_name() || *relative.begin() == "..") {
        return std::nullopt;
    }
    const std::filesystem::path path = Bundle::main().resourceDir() / relative;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return std::nullopt;
    }
    return path;
}

std::optional<Image> ImageCache::imageForURL(std::string_view url, bool fromDisk)
{
    if (url.empty()) {
        return std::nullopt;
    }
    if (auto it = byURL_.find(url); it != byURL_.end()) {
        // splice moves the node to the front without invalidating the iterator stored in byURL_.
        entries_.splice(entries_.begin(), entries_, it->second);
        return it->second->image;
    }
    std::optional<Image> image;
    if (isBundleURL(url)) {
        // Packaged pictures are the program's own and small; they are always
        // read, whatever `fromDisk` says.
        if (auto path = bundlePath(url)) {
            image = Image::fromFile(*path);
        }
    } else if (fromDisk) {
        if (auto data = dataForURL(url)) {
            image = Image::decode(*data);
        }
    }
    if (image) {
        keep(*image, url);
    }
    return image;
}

bool ImageCache::hasImageForURL(std::string_view url, bool fromDisk)
{
    // Unlike imageForURL, a memory hit does not move the entry forward, and a disk hit is only a
    // file check, with no decoding.
    if (byURL_.find(url) != byURL_.end()) {
        return true;
    }
    if (isBundleURL(url)) {
        return bundlePath(url).has_value();
    }
    std::error_code ec;
    return fromDisk && !url.empty() && std::filesystem::is_regular_file(pathForURL(url), ec);
}

void ImageCache::storeImage(const Image& image, std::string_view url)
{
    if (url.empty()) {
        return;
    }
    if (auto it = byURL_.find(url); it != byURL_.end()) {
        // keep's emplace does not overwrite, so without this drop the map would go on pointing at
        // the old picture.
        drop(it->second);
    }
    keep(image, url);
}

void ImageCache::storeData(const Bytes& data, std::string_view url)
{
    if (url.empty() || isBundleURL(url)) {
        return;
    }
    std::error_code ec;
    const std::filesystem::path dir = folder();
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path path = pathForURL(url);
    // Written beside and renamed, so a reader never meets half a picture.
    const std::filesystem::path partial = path.string() + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        if (!out) {
            Log::error("A picture could not be written to the cache.");
            out.close();
            std::filesystem::remove(partial, ec);
            return;
        }
    }
    std::filesystem::rename(partial, path, ec);
    if (ec) {
        Log::error("A picture could not be written to the cache.");
        std::filesystem::remove(partial, ec);
        return;
    }
    // noteCopy forgets any earlier entry of the same name, so a file the scan just counted is not
    // counted twice.
    indexDisk();
    noteCopy(path.filename().string(), data.size(), FileTime::clock::now());
    // The new copy, stamped now, is last in use order: it leaves only after every older copy, or
    // when it alone exceeds the budget.
    evictCopies();
}

std::optional<Bytes> ImageCache::dataForURL(std::string_view url) const
{
    if (url.empty() || isBundleURL(url)) {
        return std::nullopt;
    }
    const std::filesystem::path path = pathForURL(url);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read is a use: the copy goes to the back of the queue for deletion.
    std::error_code ec;
    const auto now = FileTime::clock::now();
    // The file's modification time is its last use, which scanDisk reads back after a restart.
    std::filesystem::last_write_time(path, now, ec);
    // Only an index of this same folder is updated; a failed stamp leaves the old use time.
    if (!ec && path.parent_path() == indexedFolder_) {
        noteCopy(path.filename().string(), data.size(), now);
    }
    return data;
}

void ImageCache::setMaxDiskBytes(std::uint64_t bytes)
{
    maxDiskBytes_ = bytes;
    trimDisk();
}

void ImageCache::setMaxDiskAge(std::chrono::seconds age)
{
    maxDiskAge_ = age;
    trimDisk();
}

void ImageCache::trimDisk()
{
    scanDisk();
    evictCopies();
}

void ImageCache::scanDisk()
{
    ++diskScans_;
    copies_.clear();
    byUse_.clear();
    diskBytes_ = 0;
    indexedFolder_ = folder();
    std::error_code ec;
    // increment(ec) ends the loop on an error instead of throwing; a missing folder gives an empty
    // index.
    for (std::filesystem::directory_iterator it(indexedFolder_, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        // A ".part" file is a write in progress; it is renamed or removed by its writer.
        if (!it->is_regular_file(entryError) || it->path().extension() == ".part") {
            continue;
        }
        const auto used = it->last_write_time(entryError);
        const auto bytes = it->file_size(entryError);
        // Files whose time or size cannot be read stay out of the index, so eviction never deletes
        // them.
        if (!entryError) {
            noteCopy(it->path().filename().string(), bytes, used);
        }
    }
}

void ImageCache::indexDisk()
{
    // An empty indexedFolder_ means nothing has been listed since start or since removeAll.
    if (indexedFolder_.empty() || indexedFolder_ != folder()) {
        scanDisk();
    }
}

void ImageCache::noteCopy(const std::string& name, std::uint64_t bytes, FileTime used) const
{
    forgetCopy(name);
    copies_.emplace(name, Copy { bytes, used });
    byUse_.emplace(used, name);
    diskBytes_ += bytes;
}

void ImageCache::forgetCopy(const std::string& name) const
{
    auto it = copies_.find(name);
    if (it == copies_.end()) {
        return;
    }
    // The set is keyed by use time and name, so the pair must match what noteCopy stored.
    byUse_.erase(std::make_pair(it->second.used, name));
    diskBytes_ -= it->second.bytes;
    copies_.erase(it);
}

void ImageCache::evictCopies()
{
    // With the default 14 days, a copy last used 15 days ago goes even when the budget has room.
    const auto oldest = FileTime::clock::now() - maxDiskAge_;
    std::error_code ec;
    // The least recently used leave first: the expired ones, then as many
    // as the budget needs.
    while (!byUse_.empty() && (byUse_.begin()->first < oldest || diskBytes_ > maxDiskBytes_)) {
        // Copied out, since forgetCopy erases the set element it refers to.
        const std::string name = byUse_.begin()->second;
        // A failed delete still drops the entry from the index, so the loop always advances.
        std::filesystem::remove(indexedFolder_ / name, ec);
        forgetCopy(name);
    }
}

void ImageCache::removeURL(std::string_view url, bool fromDisk)
{
    if (auto it = byURL_.find(url); it != byURL_.end()) {
        drop(it->second);
    }
    if (fromDisk && !url.empty() && !isBundleURL(url)) {
        std::error_code ec;
        const auto path = pathForURL(url);
        std::filesystem::remove(path, ec);
        if (path.parent_path() == indexedFolder_) {
            forgetCopy(path.filename().string());
        }
    }
}

void ImageCache::removeAll(bool fromDisk)
{
    entries_.clear();
    byURL_.clear();
    bytes_ = 0;
    if (fromDisk) {
        std::error_code ec;
        // Deletes the folder itself; storeData creates it again on the next write.
        std::filesystem::remove_all(folder(), ec);
        if (ec) {
            Log::error("The picture cache could not be emptied: " + ec.message());
        }
        // Listed afresh at the next write.
        indexedFolder_.clear();
        copies_.clear();
        byUse_.clear();
        diskBytes_ = 0;
    }
}

void ImageCache::setMaxByteCount(std::uint64_t bytes)
{
    maxBytes_ = bytes;
    trimTo(maxBytes_);
}

void ImageCache::keep(const Image& image, std::string_view url)
{
    const std::uint64_t bytes = image.byteCount();
    // With a 32 MiB budget and 30 MiB held, a 5 MiB picture drops entries from the back until at
    // most 27 MiB remain.
    if (bytes > maxBytes_) {
        return;
    }
    trimTo(maxBytes_ - bytes);
    entries_.push_front(Entry { std::string(url), image, bytes });
    byURL_.emplace(entries_.front().url, entries_.begin());
    bytes_ += bytes;
}

void ImageCache::drop(Entries::iterator it)
{
    // The node's fields are read before it is erased.
    bytes_ -= it->bytes;
    byURL_.erase(it->url);
    entries_.erase(it);
}

void ImageCache::trimTo(std::uint64_t budget)
{
    while (bytes_ > budget && !entries_.empty()) {
        drop(std::prev(entries_.end()));
    }
}

namespace {
    // Adds resetShared to the Services tier of shared-instance resets when this file's statics
    // initialise.
    [[maybe_unused]] const bool kResetRegistered = SharedInstances::add(SharedInstances::Tier::Services, [] { ImageCache::resetShared(); });
}

}
