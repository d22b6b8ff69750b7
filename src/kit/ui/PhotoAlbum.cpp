/*
 * Saves an image as a new file in a folder named after the main bundle, inside the user's pictures
 * folder, as PNG when the image has alpha and as JPEG otherwise. The pictures folder comes from
 * XDG_PICTURES_DIR when absolute, then from the user-dirs.dirs file, then from ~/Pictures. A
 * caller's name is reduced to a safe stem, and saveImage tries that stem, then numbered variants,
 * creating each file exclusively until one succeeds, and posts kDidSaveNotification with the path.
 * pictureName derives such a name from an image address, following resizer scripts to the address
 * they wrap.
 */
#include "kit/ui/PhotoAlbum.h"

#include "kit/base/Bundle.h"
#include "kit/base/Localization.h"
#include "kit/base/Log.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Text.h"
#include "kit/base/URL.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace kit {

namespace {

    // Quality handed to jpegData for images without alpha.
    constexpr double kJpegQuality = 0.9;
    // Far beyond any real album; it only keeps a broken folder from looping.
    constexpr int kMaxNumber = 100'000;

    std::filesystem::path homeDir()
    {
        const char* home = std::getenv("HOME");
        // An unset or empty HOME falls back to the temporary directory.
        return home && *home ? std::filesystem::path(home) : std::filesystem::temp_directory_path();
    }

    // The pictures line of user-dirs.dirs: XDG_PICTURES_DIR="$HOME/Pictures".
    std::optional<std::filesystem::path> userDirsPictures(const std::filesystem::path& home)
    {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        // A set, non-empty XDG_CONFIG_HOME replaces ~/.config; if the file is missing, the loop
        // reads nothing and the answer is nullopt.
        const std::filesystem::path base = config && *config ? std::filesystem::path(config) : home / ".config";
        std::ifstream in(base / "user-dirs.dirs");
        const std::string key = "XDG_PICTURES_DIR=\"";
        for (std::string line; std::getline(in, line);) {
            // Only lines starting with the key count, and the first such line decides, even when
            // it has no closing quote.
            if (line.rfind(key, 0) != 0) continue;
            const auto close = line.find('"', key.size());
            if (close == std::string::npos) return std::nullopt;
            std::string value = line.substr(key.size(), close - key.size());
            // Only a leading $HOME is expanded: "$HOME/Images" with home /home/u becomes
            // /home/u/Images.
            if (value.rfind("$HOME", 0) == 0) value = home.string() + value.substr(5);
            std::filesystem::path path = std::filesystem::path(value).lexically_normal();
            // Normalising "/home/u/Images/" leaves an empty last part; taking the parent drops it
            // so the comparison below works.
            if (!path.has_filename()) path = path.parent_path();
            // "$HOME/" alone means the folder is switched off.
            if (!path.is_absolute() || path == home.lexically_normal()) return std::nullopt;
            return path;
        }
        return std::nullopt;
    }

    bool writeNew(const std::filesystem::path& path, const Bytes& data, bool* exists)
    {
        // O_EXCL makes the call fail when the name already exists, so no file is ever overwritten;
        // exists separates that case from other failures.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        *exists = fd < 0 && errno == EEXIST;
        if (fd < 0) return false;
        std::size_t written = 0;
        while (written < data.size()) {
            const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
            // An interrupted write is retried; any other error, or a write of zero bytes, stops
            // the loop and the short count makes ok false.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        const bool ok = ::close(fd) == 0 && written == data.size();
        // A half-written picture is worse than none.
        if (!ok) ::unlink(path.c_str());
        return ok;
    }

}

std::filesystem::path PhotoAlbum::folder()
{
    const std::filesystem::path home = homeDir();
    std::filesystem::path pictures = home / "Pictures";
    // The variable wins only as an absolute path; a relative one falls through to user-dirs.dirs.
    if (const char* env = std::getenv("XDG_PICTURES_DIR"); env && std::filesystem::path(env).is_absolute()) {
        pictures = env;
    } else if (auto own = userDirsPictures(home)) {
        pictures = *own;
    }
    return pictures / Bundle::main().bundleName();
}

std::string PhotoAlbum::pictureName(std::string_view address)
{
    static const char* const scripts[] = { "php", "asp", "aspx", "cgi", "jsp", "pl" };
    std::string current(address);
    // A resizer's "url" may itself go through a script: a few rounds at most.
    for (int round = 0; round < 4; ++round) {
        const std::string_view whole = current;
        const auto end = whole.find_first_of("?#");
        std::string_view path = whole.substr(0, end);
        // The host is no picture's name.
        if (const auto authority = path.find("://"); authority != std::string_view::npos) {
            const auto slash = path.find('/', authority + 3);
            // A scheme and host with no path leave nothing to name.
            path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
        }
        while (!path.empty() && path.back() == '/')
            path.remove_suffix(1);
        const auto slash = path.rfind('/');
        std::string name = unescapePercent(slash == std::string_view::npos ? path : path.substr(slash + 1));
        const auto dot = name.rfind('.');
        const std::string extension = dot == std::string::npos ? std::string() : asciiLowercase(name.substr(dot + 1));
        if (std::none_of(std::begin(scripts), std::end(scripts), [&](const char* script) { return extension == script; }))
            return name;
        // A script address without a query, or with only a fragment, names nothing.
        if (end == std::string_view::npos || whole[end] != '?')
            return {};
        const std::string_view query = whole.substr(end + 1);
        const Value fields = parseQuery(query.substr(0, query.find('#')));
        const Value& url = fields["url"];
        if (!url.isString() || url.string().empty())
            return {};
        current = url.string();
    }
    // More than four nested script addresses give no name.
    return {};
}

std::string PhotoAlbum::fileStem(std::string_view name)
{
    // Only the part after the last slash of either kind is kept, so a name cannot reach into
    // another folder.
    if (const auto slash = name.find_last_of("/\\"); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    // A leading dot is no extension: ".profile" keeps its whole name.
    if (const auto dot = name.rfind('.'); dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        const auto c = decodeUtf8At(name, i);
        i += c.length;
        // C0 and C1 control characters become underscores, and bidi embeddings and marks are
        // dropped.
        if (c.cp < 0x20 || (c.cp >= 0x7F && c.cp < 0xA0))
            out += '_';
        else if (!isBidiEmbedding(c.cp) && !isBidiMark(c.cp))
            appendUtf8(out, c.cp);
    }
    // Blanks and dots at the ends make names that hide or confuse; a name
    // that starts with "-" reads as an option to whatever the user runs on it.
    const auto first = out.find_first_not_of(" .-");
    if (first == std::string::npos)
        return {};
    // Leading blanks, dots and dashes and trailing blanks and dots are cut, so "-. cat. " becomes
    // "cat".
    out = out.substr(first, out.find_last_not_of(" .") - first + 1);
    // Well inside a file name's 255 bytes, cut at a character's start.
    std::size_t cut = std::min<std::size_t>(out.size(), 120);
    // Steps back over UTF-8 continuation bytes so the cut never splits a character.
    while (cut > 0 && cut < out.size() && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
        --cut;
    return out.substr(0, cut);
}

std::optional<std::filesystem::path> PhotoAlbum::saveImage(const Image& image, std::string_view name)
{
    // Alpha decides the format and with it the extension below.
    const bool png = image.hasAlpha();
    const auto data = png ? image.pngData() : image.jpegData(kJpegQuality);
    if (!data) {
        Log::warning("The picture could not be encoded for the photo album.");
        return std::nullopt;
    }
    const auto dir = folder();
    std::error_code ec;
    // An existing folder is no error; only a real failure stops the save.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        Log::warning("The photo album folder " + dir.string() + " could not be made: " + ec.message());
        return std::nullopt;
    }
    const std::string stem = fileStem(name);
    const std::string extension = png ? ".png" : ".jpg";
    for (int n = 1; n <= kMaxNumber; ++n) {
        std::string file;
        // Without a stem the files are "Photo 1", "Photo 2" and on; with one, the first try has no
        // number and later tries add " 2", " 3", giving cat.jpg, then cat 2.jpg.
        if (stem.empty())
            file = "Photo " + std::to_string(n) + extension;
        else
            file = stem + (n == 1 ? std::string() : " " + std::to_string(n)) + extension;
        const auto path = dir / file;
        bool exists = false;
        if (writeNew(path, *data, &exists)) {
            Log::info("Saved the picture as " + path.string());
            NotificationCenter::defaultCenter().post(kDidSaveNotification, Value(path.string()));
            return path;
        }
        // Only a name already taken moves on to the next number; any other write failure ends the
        // save.
        if (!exists) {
            Log::warning("The picture could not be written to " + path.string() + ".");
            return std::nullopt;
        }
    }
    // Reached only when all kMaxNumber names are taken.
    Log::warning("The photo album folder " + dir.string() + " has no free name left.");
    return std::nullopt;
}

}
