// Loading a movie into a Flash frame: which player is used (the newest of the installed ones
// and the one the setup ships, registered on demand), what is tried again when the player
// cannot be created or does not load the whole movie, and where the player sits in the frame.
// The system (the player control, the system folder) is reached through FlashSystem.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "dialogs/movie_header.h"

namespace velmora::dialogs {

enum class PlayerCreation : std::uint8_t {
    Created,
    NotRegistered,   // the player's class is not registered
    Failed,
};

class FlashSystem {
public:
    virtual ~FlashSystem() = default;
    // The highest version (major << 16 | minor) among the system folder's Flash controls, 0 when none.
    virtual std::uint32_t HighestInstalledVersion() = 0;
    // The version (major << 16 | minor) of a file's version resource, 0 when it has none.
    virtual std::uint32_t FileVersion(const std::string& path) = 0;
    // Copies the shipped player into the system folder and has it register itself; true when it did.
    virtual bool RegisterShipped(const std::string& shippedPath) = 0;
    virtual PlayerCreation CreatePlayer() = 0;
    virtual void DestroyPlayer() = 0;
    virtual void SetMovie(const std::string& path) = 0;
    virtual int PercentLoaded() = 0;
    // Loop may be refused by a player; that is ignored.
    virtual void SetLoop(bool loop) = 0;
};

struct FlashFrameSettings {
    std::string playerPath;   // the shipped player ("flash.ocx" in the support folder)
    bool autoSize = false;
    bool autoRegister = true;
    bool autoScale = true;
};

struct FlashLoadResult {
    bool playing = false;                  // false: the frame shows "Unable to play Flash movie"
    std::optional<PixelSize> frameSize;    // AutoSize: the frame's new client size
    std::optional<PixelSize> playerSize;   // not AutoScale: the player's size at (0, 0); none: it fills the frame
};

// Loads movie into a player; header is the movie file's first bytes (kMovieHeaderReadSize at
// most). The player is left created and holding the movie when playing is true, destroyed otherwise.
FlashLoadResult LoadFlashMovie(FlashSystem& system, const FlashFrameSettings& settings, const std::string& movie,
                               std::span<const std::uint8_t> header, bool loop);

} // namespace velmora::dialogs
