// The installer integration's engine-wide state for one script run: the msi.dll binding and the
// host, the one InstallRequest, the package edit flags, CachedSourceDir and the translated
// names that Apply Changes writes into the package.
#pragma once

#include <memory>
#include <string>

#include "core/text_list.h"
#include "msi/install_request.h"
#include "msi/installer_api.h"
#include "msi/installer_host.h"
#include "msi/package_edits.h"

namespace velmora::msi {

// A cancel that a test build makes happen, as a user's Cancel on the progress page would.
enum class InjectedCancel {
    None,
    AtStart,          // before the installer is called
    AtFirstMessage,   // at the installer's first message
};

struct InstallerSession {
    InstallerSession(InstallerApi& installerApi, InstallerHost& installerHost) : api(installerApi), host(installerHost) {}

    InstallerApi& api;
    InstallerHost& host;
    InstallRequest request;
    PackageEditState edits;
    std::string cachedSourceDir;
    TextList shortcutNames;     // triples: "P" + header + "_1", short~1|long name, description
    TextList fileTypeNames;     // triples: raw name, translated name, translated description
    bool backgroundBusy = false;// a command waits for the worker; the pages refresh progress then
    // Set only by test builds.
    InjectedCancel injectedCancel = InjectedCancel::None;
};

} // namespace velmora::msi
