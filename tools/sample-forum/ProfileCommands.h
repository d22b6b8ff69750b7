#pragma once

#include "SampleReply.h"

#include <string>

namespace sample {

class SampleCall;
class SampleForum;

// Profiles and photo albums: "get_profile", "upload_avatar", "get_albums",
// "create_album", "get_photos" and "upload_photo". Uploaded avatars and album
// photos are kept in the forum's database and served as
// "<forum>/colloquo/picture.php?id=N".
class ProfileCommands {
public:
    // Largest side of an avatar the forum accepts.
    static constexpr int kAvatarSide = 100;

    static void install(SampleForum& forum);

    static SampleReply getProfile(SampleCall& call);
    static SampleReply uploadAvatar(SampleCall& call);
    static SampleReply getAlbums(SampleCall& call);
    static SampleReply createAlbum(SampleCall& call);
    static SampleReply getPhotos(SampleCall& call);
    static SampleReply uploadPhoto(SampleCall& call);

    // Where a picture name of the fixture ("harbour") or of an upload
    // ("upload-<id>") is served on this forum.
    static std::string pictureURL(SampleCall& call, const std::string& name);
};

}
