/*
 * Keeps an application's settings as two Dictionary layers: values_ is read from a JSON file when
 * the object is built and is the only layer written back, while registered_ holds fallbacks that
 * live in memory only. Every change goes through setObject or removeObject, which set dirty_;
 * synchronize, or the destructor, then writes the whole layer at once through save. On the way to
 * and from disk, encode and decode turn byte data into tagged base64 objects and back. standard()
 * builds one shared instance on first use, and resetStandard drops it, which saves any pending
 * changes.
 */
#include "kit/base/UserDefaults.h"

#include "kit/base/Base64.h"
#include "kit/base/Bundle.h"
#include "kit/base/Json.h"
#include "kit/base/Log.h"
#include "kit/base/SharedInstances.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kit {

namespace {

    // JSON has no bytes, so data is saved as a one-member object holding its
    // base64. An object of the program's own that looks like such a tag is
    // wrapped once more so that it reads back as itself.
    constexpr std::string_view kDataTag = "__data__";
    // The tag that wraps an application object whose only key happens to be one of the two tag
    // names.
    constexpr std::string_view kObjectTag = "__object__";

    // True only for exactly one member named like a tag: {"__data__": "x"} qualifies, but
    // {"__data__": "x", "a": 1} does not.
    bool looksLikeTag(const Dictionary& d)
    {
        return d.size() == 1 && (d.has(kDataTag) || d.has(kObjectTag));
    }

    // Rebuilds the value depth first. Bytes become {"__data__": base64}, and an application object
    // {"__object__": 1} becomes {"__object__": {"__object__": 1}}, so that decode unwraps it
    // exactly once.
    Value encode(const Value& v)
    {
        switch (v.type()) {
        case Value::Type::Data: {
            Dictionary tag;
            tag.set(std::string(kDataTag), base64Encode(v.data()));
            return tag;
        }
        case Value::Type::Array: {
            Array out;
            out.reserve(v.size());
            for (const Value& item : v.items()) {
                out.push_back(encode(item));
            }
            return out;
        }
        case Value::Type::Object: {
            Dictionary out;
            for (const auto& [key, member] : v.dict()) {
                out.set(key, encode(member));
            }
            // Checks the original keys, which encoding the members leaves unchanged.
            if (looksLikeTag(v.dict())) {
                Dictionary wrapper;
                wrapper.set(std::string(kObjectTag), std::move(out));
                return wrapper;
            }
            return out;
        }
        default:
            return v;
        }
    }

    // Reverses encode. A tag is honoured only when its content has the expected type, so a
    // "__data__" holding a number or bad base64 is kept as an ordinary object.
    Value decode(const Value& v)
    {
        if (v.isArray()) {
            Array out;
            out.reserve(v.size());
            for (const Value& item : v.items()) {
                out.push_back(decode(item));
            }
            return out;
        }
        if (!v.isObject()) {
            return v;
        }
        const Dictionary& d = v.dict();
        if (d.size() == 1) {
            if (const Value* b64 = d.find(kDataTag); b64 && b64->isString()) {
                if (auto bytes = base64Decode(b64->string())) {
                    return Value(std::move(*bytes));
                }
            }
            // Only the wrapper is removed. The inner keys are kept as they are, and their members
            // are decoded again.
            if (const Value* inner = d.find(kObjectTag); inner && inner->isObject()) {
                Dictionary out;
                for (const auto& [key, member] : inner->dict()) {
                    out.set(key, decode(member));
                }
                return out;
            }
        }
        Dictionary out;
        for (const auto& [key, member] : d) {
            out.set(key, decode(member));
        }
        return out;
    }

    // items() and dict() answer empty containers for other types, so both loops are harmless on
    // scalars. A ref nested at any depth is found.
    bool containsRef(const Value& v)
    {
        if (v.isRef()) {
            return true;
        }
        for (const Value& item : v.items()) {
            if (containsRef(item)) {
                return true;
            }
        }
        for (const auto& entry : v.dict()) {
            if (containsRef(entry.second)) {
                return true;
            }
        }
        return false;
    }

    // write may take fewer bytes than asked, so this loops until all are written. An interrupted
    // call is retried, and any other failure answers false with errno left set.
    bool writeAll(int fd, const std::string& text)
    {
        const char* p = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            ssize_t n = ::write(fd, p, left);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        return true;
    }

    // A function-local static, so the slot exists before any first use.
    std::unique_ptr<UserDefaults>& standardSlot()
    {
        static std::unique_ptr<UserDefaults> slot;
        return slot;
    }

}

UserDefaults::UserDefaults(fs::path file)
    : file_(std::move(file))
{
    // A missing or unreadable file leaves values_ empty rather than failing construction.
    load();
}

UserDefaults::~UserDefaults()
{
    // The result is ignored here; a failed save is only logged.
    if (dirty_) {
        save();
    }
}

UserDefaults& UserDefaults::standard()
{
    auto& slot = standardSlot();
    if (!slot) {
        slot = std::make_unique<UserDefaults>(Bundle::main().configDir() / "defaults.json");
    }
    return *slot;
}

void UserDefaults::resetStandard()
{
    std::unique_ptr<UserDefaults> old;
    {
        // The instance is taken out of the slot before it dies, so the slot is already empty when
        // its destructor saves.
        old = std::move(standardSlot());
    }
}

void UserDefaults::load()
{
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        return; // first run
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    JsonError error;
    auto parsed = Json::parse(buffer.str(), &error);
    // Anything but a JSON object at the top counts as damaged.
    if (!parsed || !parsed->isObject()) {
        // The damaged file stays until the next save replaces it.
        Log::warning("Ignoring unreadable defaults in " + file_.string() + ": " + error.message);
        return;
    }
    // Decoded before taking dict(), so stored bytes come back as Data. The registered layer is
    // left untouched.
    Value decoded = decode(*parsed);
    values_ = decoded.dict();
}

void UserDefaults::registerDefaults(const Value& dictionary)
{
    // A key registered again replaces its earlier default. A non-object argument has an empty
    // dict(), so it registers nothing.
    for (const auto& [key, value] : dictionary.dict()) {
        registered_.set(key, value);
    }
}

Value UserDefaults::objectForKey(const std::string& key) const
{
    // A stored value hides a registered one. When neither layer has the key, the answer is absent.
    if (const Value* v = values_.find(key)) {
        return *v;
    }
    if (const Value* v = registered_.find(key)) {
        return *v;
    }
    return {};
}

void UserDefaults::setObject(const std::string& key, Value value)
{
    if (value.isNil()) {
        removeObject(key);
        return;
    }
    if (containsRef(value)) {
        Log::error("User defaults cannot save a live object under " + key);
        return;
    }
    // The extra type test matters because == counts 1 and 1.0 as equal, so storing 1.0 over 1
    // still replaces it and marks the file for saving.
    if (const Value* old = values_.find(key); old && *old == value && old->type() == value.type()) {
        return;
    }
    values_.set(key, std::move(value));
    dirty_ = true;
}

void UserDefaults::removeObject(const std::string& key)
{
    // Marks dirty only when the key was actually there.
    if (values_.erase(key)) {
        dirty_ = true;
    }
}

std::string UserDefaults::stringForKey(const std::string& key) const
{
    return objectForKey(key).stringValue();
}

// Lenient conversion, so a stored "42abc" reads as 42.
std::int64_t UserDefaults::integerForKey(const std::string& key) const
{
    return objectForKey(key).int64Value();
}

bool UserDefaults::boolForKey(const std::string& key) const
{
    return objectForKey(key).boolValue();
}

double UserDefaults::doubleForKey(const std::string& key) const
{
    return objectForKey(key).doubleValue();
}

bool UserDefaults::synchronize()
{
    if (!dirty_) {
        return true;
    }
    return save();
}

// A temporary file in the same folder, flushed to disk and renamed over the
// old one: a crash leaves either the old or the new file, never half of one.
bool UserDefaults::save()
{
    // Pretty-printed, with a closing newline.
    std::string text = Json::write(encode(Value(values_)), true);
    text.push_back('\n');

    fs::path dir = file_.parent_path();
    std::error_code ec;
    if (!dir.empty()) {
        // Permissions are set only on folders created here. Errors land in ec and are ignored;
        // mkostemp then reports a folder that is still missing.
        if (fs::create_directories(dir, ec)) {
            fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
        }
    }
    // The temporary file sits in the same folder, so the rename stays within one file system.
    std::string tmp = (dir / (file_.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC); // mode 0600
    if (fd < 0) {
        Log::error("Cannot save defaults in " + dir.string() + ": " + std::strerror(errno));
        return false;
    }
    // The steps short-circuit in order, but close always runs and its failure also counts.
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmp.c_str(), file_.c_str()) != 0) {
        ok = false;
    }
    if (!ok) {
        Log::error("Cannot save defaults to " + file_.string() + ": " + std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename itself lives in the folder.
    int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    // Cleared only after success, so the destructor tries again after a failed save.
    dirty_ = false;
    return true;
}

Value UserDefaults::dictionaryRepresentation() const
{
    // Registered keys come first; application values replace them in place or are appended.
    Dictionary merged = registered_;
    for (const auto& [key, value] : values_) {
        merged.set(key, value);
    }
    return merged;
}

namespace {
    // Runs at static initialization and hands resetStandard to SharedInstances under the Base
    // tier; the constant exists only so that this call happens.
    [[maybe_unused]] const bool kResetRegistered = SharedInstances::add(SharedInstances::Tier::Base, [] { UserDefaults::resetStandard(); });
}

}
