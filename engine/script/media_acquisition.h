// The interpreter's side of the media subsystem: which statements need their media made
// present first, and the media host over the run's cache, pages and event loop.
#pragma once

#include <cstddef>
#include <string>

#include "media/acquire_media.h"

namespace velmora {

class Interpreter;

// The media host of a script run: the cache folder from the installation cache, the waits
// through the script platform's event loop, the retry dialog through the dialog seam.
class ScriptMediaHost final : public MediaHost {
public:
    explicit ScriptMediaHost(Interpreter& in);
    std::string dataFolderFor(bool allUsers) override;
    bool silent() const override;
    bool userCancelled() const override;
    void setBackgroundBusy(bool busy) override;
    void handleOneEvent() override;
    std::function<void()> mainThreadWaker() override;
    ExtractRetryChoice askExtractRetry() override;
    bool askDownloadRetry(DownloadSettings& settings, DownloadRetryDialog dialog) override;

private:
    Interpreter& in_;
};

// Before a statement that installs files (a plug-in command, Install Files, Install Assembly,
// Install ODBC Driver, Install Service) runs in a build whose media live in the cache, its
// media folder is made present. Raises MediaFailure.
void AcquireStatementMedia(Interpreter& in, std::size_t statement);

// Makes one media folder ("OFFLINE\" or a block's name and "\") present. Raises MediaFailure.
void AcquireNamedMedia(Interpreter& in, const std::string& mediaName);

} // namespace velmora
