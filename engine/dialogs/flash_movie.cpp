// The Flash frame's loading sequence, independent of the player control and the system folder.
#include "dialogs/flash_movie.h"

namespace velmora::dialogs {
namespace {

class Loader {
public:
    Loader(FlashSystem& system, const FlashFrameSettings& settings) : system_(system), settings_(settings) {}

    // A player whose class is registered: the shipped one is registered first when it is newer
    // than every installed one, and when the class turns out not to be registered at all.
    bool create() {
        const std::uint32_t installed = system_.HighestInstalledVersion();
        if (system_.FileVersion(settings_.playerPath) > installed) registerShipped();
        PlayerCreation created = system_.CreatePlayer();
        if (created == PlayerCreation::NotRegistered && registerShipped()) created = system_.CreatePlayer();
        return created == PlayerCreation::Created;
    }

    bool registerShipped() { return settings_.autoRegister && system_.RegisterShipped(settings_.playerPath); }

private:
    FlashSystem& system_;
    const FlashFrameSettings& settings_;
};

} // namespace

FlashLoadResult LoadFlashMovie(FlashSystem& system, const FlashFrameSettings& settings, const std::string& movie,
                               std::span<const std::uint8_t> header, bool loop) {
    FlashLoadResult result;
    Loader loader(system, settings);
    if (!loader.create()) return result;
    system.SetMovie(movie);
    if (system.PercentLoaded() != 100) {
        // An installed player too old for the movie: the shipped one is tried once.
        system.DestroyPlayer();
        loader.registerShipped();
        if (!loader.create()) return result;
        system.SetMovie(movie);
        if (system.PercentLoaded() != 100) {
            system.DestroyPlayer();
            return result;
        }
    }
    const std::optional<MovieFrame> frame = ReadMovieFrame(header);
    const std::optional<PixelSize> size = frame ? MoviePixelSize(*frame) : std::nullopt;
    if (settings.autoSize) result.frameSize = size;
    if (!settings.autoScale && size && size->width > 2 && size->height > 2)
        result.playerSize = PixelSize{size->width - 2, size->height - 2};
    system.SetLoop(loop);
    result.playing = true;
    return result;
}

} // namespace velmora::dialogs
