/*
 * Maps a file name to a MIME type from the text after its last dot, compared case-insensitively;
 * unknown or missing extensions give application/octet-stream.
 */
#include "kit/net/FormFile.h"

#include <algorithm>
#include <cctype>

namespace kit {

std::string FormFile::contentTypeForFileName(std::string_view fileName)
{
    auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos) {
        return "application/octet-stream";
    }
    // "photo.JPG" gives image/jpeg and "a.tar.gz" looks only at "gz"; a name ending in a dot has
    // an empty extension and gets the default.
    std::string ext(fileName.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "jpg" || ext == "jpeg") {
        return "image/jpeg";
    }
    if (ext == "png") {
        return "image/png";
    }
    if (ext == "gif") {
        return "image/gif";
    }
    return "application/octet-stream";
}

}
