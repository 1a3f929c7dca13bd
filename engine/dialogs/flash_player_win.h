// The Flash player control hosted in a Flash frame's window: a small in-place container for the
// ActiveX control (client site, in-place site and frame on the frame's window), the player's
// dispatch members the frame uses, and the system folder's installed players. Windows builds only.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <memory>
#include <optional>
#include <string>

#include "dialogs/flash_movie.h"
#include "platform/system_info.h"
#include "platform/win_handles_win.h"

namespace velmora::dialogs {

class FlashPlayerHost final : public FlashSystem {
public:
    // systemFolder: where installed players are looked for and the shipped one is registered
    // from; empty for the system folder.
    explicit FlashPlayerHost(HWND frame, std::string systemFolder = {});
    ~FlashPlayerHost() override;
    FlashPlayerHost(const FlashPlayerHost&) = delete;
    FlashPlayerHost& operator=(const FlashPlayerHost&) = delete;

    std::uint32_t HighestInstalledVersion() override;
    std::uint32_t FileVersion(const std::string& path) override;
    bool RegisterShipped(const std::string& shippedPath) override;
    PlayerCreation CreatePlayer() override;
    void DestroyPlayer() override;
    void SetMovie(const std::string& path) override;
    int PercentLoaded() override;
    void SetLoop(bool loop) override;

    bool HasPlayer() const { return static_cast<bool>(player_); }
    // The player's place in the frame: its size at (0, 0), or the whole frame.
    void Place(const std::optional<PixelSize>& size);
    void Play();
    void Stop();
    // A left-button press on the player's window: players wait for one before taking input.
    void Click();

private:
    class Site;
    RECT placement() const;

    platform::win::OleScope ole_;   // before the interfaces: released after them
    HWND frame_;
    std::string systemFolder_;
    std::unique_ptr<platform::SystemInfo> system_ = platform::createSystemInfo();   // file versions
    std::optional<PixelSize> size_;
    std::unique_ptr<Site> site_;
    platform::win::ComPtr<IOleObject> object_;
    platform::win::ComPtr<IDispatch> player_;
};

} // namespace velmora::dialogs
