/*
 * Builds the bytes and Content-Type of a form POST in one of two encodings. encode picks
 * url-encoding when there are no files and multipart otherwise, after copying the files, reading
 * any given by path into the copy and filling in a missing file name and content type.
 * Url-encoding joins escaped pairs with "&"; multipart writes each field, then each file, between
 * boundary lines, and picks a random boundary when the fixed one occurs in some part. Quoted
 * header parameters and file content types are sanitised so that no value can add lines to a
 * part's headers.
 */
#include "kit/net/FormBody.h"

#include <fstream>
#include <iterator>
#include <random>

namespace kit {

namespace {

    // Every byte outside this set is escaped, including space and each byte of a multi-byte UTF-8
    // character.
    bool keptAsIs(unsigned char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_';
    }

    // Names and file names sit inside a quoted header parameter: a quote or a
    // line break there would let a value forge headers or parts.
    std::string quotedParameter(std::string_view text)
    {
        // Only the quote, CR and LF are escaped; every other byte, non-ASCII included, passes
        // through, so a"b becomes a%22b.
        std::string out;
        out.reserve(text.size());
        for (char c : text) {
            switch (c) {
            case '"':
                out += "%22";
                break;
            case '\r':
                out += "%0D";
                break;
            case '\n':
                out += "%0A";
                break;
            default:
                out.push_back(c);
            }
        }
        return out;
    }

    // The content type is not quoted, so CR and LF are dropped rather than escaped:
    // "text/plain\r\nX: y" becomes "text/plainX: y".
    std::string headerValue(std::string_view text)
    {
        std::string out;
        for (char c : text) {
            if (c != '\r' && c != '\n') {
                out.push_back(c);
            }
        }
        return out;
    }

    bool contains(std::string_view haystack, std::string_view needle)
    {
        return haystack.find(needle) != std::string_view::npos;
    }

    // Checks every field key and value and every file's key, name, type and bytes; a file whose
    // bytes are not loaded yet is checked without its content.
    bool anyPartContains(const std::vector<FormField>& fields, const std::vector<FormFile>& files, std::string_view b)
    {
        for (const auto& [key, value] : fields) {
            if (contains(key, b) || contains(value, b)) {
                return true;
            }
        }
        for (const auto& file : files) {
            std::string_view data(reinterpret_cast<const char*>(file.data.data()), file.data.size());
            if (contains(file.key, b) || contains(file.fileName, b) || contains(file.contentType, b)
                || contains(data, b)) {
                return true;
            }
        }
        return false;
    }

    // Appends '-' and 24 random lower-case hex digits, which is 96 random bits, to the fixed
    // boundary; each call seeds a new generator from random_device.
    std::string randomBoundary()
    {
        static constexpr char kHex[] = "0123456789abcdef";
        std::random_device device;
        std::mt19937_64 rng(device());
        std::string out(FormBody::kBoundary);
        out += '-';
        for (int i = 0; i < 24; ++i) {
            out.push_back(kHex[rng() % 16]);
        }
        return out;
    }

}

std::string FormBody::escape(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Worst case: every byte becomes three characters.
    out.reserve(text.size() * 3);
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (keptAsIs(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            // High nibble, then low nibble: the byte 0xE9 gives "%E9" and a space gives "%20".
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

FormBody FormBody::urlEncoded(const std::vector<FormField>& fields)
{
    FormBody body;
    body.contentType_ = "application/x-www-form-urlencoded; charset=utf-8";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // '&' goes only between pairs, so no fields give an empty body and one pair gives "a=1".
        if (i > 0) {
            body.bytes_ += '&';
        }
        body.bytes_ += escape(fields[i].first);
        body.bytes_ += '=';
        body.bytes_ += escape(fields[i].second);
    }
    return body;
}

FormBody FormBody::multipart(const std::vector<FormField>& fields, const std::vector<FormFile>& files, std::string boundary)
{
    // A boundary passed in is used as given, without checking the parts against it.
    if (boundary.empty()) {
        boundary = std::string(kBoundary);
        // The server finds the parts by the boundary alone, so no part may
        // contain it; the header names whichever one is chosen.
        while (anyPartContains(fields, files, boundary)) {
            boundary = randomBoundary();
        }
    }
    FormBody body;
    body.boundary_ = boundary;
    body.contentType_ = "multipart/form-data; charset=utf-8; boundary=" + boundary;
    std::string& out = body.bytes_;
    // The CRLF ends the previous part's content, and the delimiter line then opens the next part.
    const std::string separator = "\r\n--" + boundary + "\r\n";
    out += "--" + boundary + "\r\n";
    const std::size_t total = fields.size() + files.size();
    std::size_t written = 0;
    for (const auto& [key, value] : fields) {
        out += "Content-Disposition: form-data; name=\"" + quotedParameter(key) + "\"\r\n\r\n";
        out += value;
        // Separators go only between parts; the last part gets the closing delimiter instead. One
        // field a=1 with boundary B gives "--B\r\nContent-Disposition: form-data;
        // name=\"a\"\r\n\r\n1\r\n--B--\r\n".
        if (++written < total) {
            out += separator;
        }
    }
    for (const auto& file : files) {
        out += "Content-Disposition: form-data; name=\"" + quotedParameter(file.key) + "\"; filename=\""
            + quotedParameter(file.fileName) + "\"\r\n";
        std::string type = headerValue(file.contentType);
        // A type that is empty after stripping falls back to application/octet-stream.
        out += "Content-Type: " + (type.empty() ? std::string("application/octet-stream") : type) + "\r\n\r\n";
        out.append(reinterpret_cast<const char*>(file.data.data()), file.data.size());
        if (++written < total) {
            out += separator;
        }
    }
    out += "\r\n--" + boundary + "--\r\n";
    return body;
}

std::optional<FormBody> FormBody::encode(const std::vector<FormField>& fields, const std::vector<FormFile>& files,
    std::string* error)
{
    // Without files the fields are url-encoded and no file is read.
    if (files.empty()) {
        return urlEncoded(fields);
    }
    // Works on a copy, so the caller's files keep their paths and stay unloaded.
    std::vector<FormFile> loaded = files;
    for (auto& file : loaded) {
        // A file without a path keeps the bytes it was given.
        if (file.path.empty()) {
            continue;
        }
        std::ifstream in(file.path, std::ios::binary);
        if (!in) {
            if (error) {
                *error = "Cannot read the file " + file.path.string();
            }
            return std::nullopt;
        }
        // Reads the whole file into memory.
        file.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // bad() catches a read error after a successful open; the encode then fails and no body is
        // returned.
        if (in.bad()) {
            if (error) {
                *error = "Cannot read the file " + file.path.string();
            }
            return std::nullopt;
        }
        // The name and type default only when empty: first from the path's file name, then from
        // that name's extension.
        if (file.fileName.empty()) {
            file.fileName = file.path.filename().string();
        }
        if (file.contentType.empty()) {
            file.contentType = FormFile::contentTypeForFileName(file.fileName);
        }
    }
    return multipart(fields, loaded);
}

}
