// The extraction retry dialog: a small modal dialog over the page on screen that offers a
// fresh download or another extraction, and takes the fresh download by itself after a minute
// without an answer (an unattended machine must not wait for ever).
#pragma once

#include <cstdint>

#include "media/acquire_media.h"

namespace velmora::dialogs {

ExtractRetryChoice askExtractRetryWindow(std::intptr_t owner);

// The download retry dialog: the proxy values to edit (the password shown as typed, so it can
// be checked); true for Yes, with settings updated.
bool askDownloadRetryWindow(std::intptr_t owner, DownloadSettings& settings);

// The resume dialog of the system download service: resume the broken download (selected at
// start) or fetch a new copy; after a minute without an answer it goes on with the choice shown.
// true for OK, with resume set from the choice.
bool askResumeRetryWindow(std::intptr_t owner, bool& resume);

} // namespace velmora::dialogs
