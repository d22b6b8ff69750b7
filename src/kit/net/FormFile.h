#pragma once

#include "kit/base/Value.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace kit {

// One posted pair of a form: key and value text.
using FormField = std::pair<std::string, std::string>;

// One file part of a multipart form. Its bytes are given directly, or read
// from `path` when the request is encoded.
struct FormFile {
    std::string key;
    std::string fileName;
    std::string contentType;
    Bytes data;
    std::filesystem::path path;

    // The content type the system gives a file name's extension:
    // image/jpeg, image/png, image/gif, else application/octet-stream.
    static std::string contentTypeForFileName(std::string_view fileName);

    bool operator==(const FormFile&) const = default;
};

}
