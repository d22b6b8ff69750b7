#pragma once

#include "SampleReply.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sample {

class SampleCall;
class SampleDatabase;
class SampleForum;

// Profiles and photo albums: "get_profile", "upload_avatar", "get_albums",
// "create_album", "get_photos" and "upload_photo". Uploaded pictures are kept
// in the database and served as "<forum>/images/upload-<id>.png".
class ProfileCommands {
public:
    // Largest side of an avatar the forum accepts.
    static constexpr int kAvatarSide = 100;
    // Largest upload accepted.
    static constexpr std::size_t kMaxUploadBytes = 4 * 1024 * 1024;

    static void install(SampleForum& forum);

    static SampleReply getProfile(SampleCall& call);
    static SampleReply uploadAvatar(SampleCall& call);
    static SampleReply getAlbums(SampleCall& call);
    static SampleReply createAlbum(SampleCall& call);
    static SampleReply getPhotos(SampleCall& call);
    static SampleReply uploadPhoto(SampleCall& call);

    struct Picture {
        std::string bytes;
        std::string contentType;
    };
    // An uploaded picture by its served name ("upload-<id>").
    static std::optional<Picture> uploadedPicture(SampleDatabase& database, std::string_view name);
    // The content type of PNG or JPEG bytes; nothing for anything else.
    static std::optional<std::string> pictureType(std::string_view bytes);
};

}
