// The web block a "Web Media Block" statement puts in force: its mirrors, its archive's place
// in the data folder and its archive password.
#pragma once

#include <string>
#include <vector>

#include "payload/payload.h"
#include "media/media_session.h"

namespace velmora {

// The addresses of a substituted address parameter, one per line (CR LF, CR or LF); empty
// lines are no addresses.
std::vector<std::string> addressLines(const std::string& text);

// The block named name (empty: none, the offline media again); its password is the media
// password listed for it, else the one for "offline", unscrambled; its archive's digest and
// size when the payload lists them.
WebBlock webBlockFor(const SetupPayload& payload, const std::string& dataDir, const std::string& name,
                     const std::string& addresses);

} // namespace velmora
