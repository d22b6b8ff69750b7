#pragma once

#include "kit/net/FormFile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// The bytes of a form POST and the Content-Type that goes with them.
class FormBody {
public:
    static constexpr std::string_view kBoundary = "0xKhTmLbOuNdArY";

    // Percent-escapes UTF-8 text so that only ASCII letters, digits and
    // "-._" stay as they are; escapes use upper-case hex.
    static std::string escape(std::string_view text);

    // "application/x-www-form-urlencoded": the pairs in order, joined by "&".
    static FormBody urlEncoded(const std::vector<FormField>& fields);
    // "multipart/form-data": the pairs, then the files. The files' bytes must
    // be loaded. With an empty `boundary` the usual one is used unless some
    // part contains it.
    static FormBody multipart(const std::vector<FormField>& fields, const std::vector<FormFile>& files,
        std::string boundary = {});
    // Url-encoded without files, multipart with them. Files given by path are
    // read here; nullopt with `error` set when one cannot be read.
    static std::optional<FormBody> encode(const std::vector<FormField>& fields, const std::vector<FormFile>& files,
        std::string* error = nullptr);

    const std::string& contentType() const { return contentType_; }
    const std::string& bytes() const { return bytes_; }
    // Empty for url-encoded bodies.
    const std::string& boundary() const { return boundary_; }

private:
    std::string contentType_;
    std::string bytes_;
    std::string boundary_;
};

}
