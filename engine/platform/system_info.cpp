// The version rules, architecture names and group rules shared by every SystemInfo.
#include "platform/system_info.h"

#include "core/text.h"
#include "platform/path_names.h"

namespace velmora::platform {
namespace {

// Identifies the NT family in the platform id that GetVersionExA reports. Anything else is treated
// as the 9x family.
constexpr unsigned kPlatformNt = 2;                    // VER_PLATFORM_WIN32_NT
// Compared with the whole build field, not with the masked build number.
constexpr std::uint32_t kLastWindows98Build = 0x040A08AD;

} // namespace

// The search runs from 10 downwards, so "Service Pack 10" gives 10 rather than 1, which its text
// also contains.
unsigned servicePackNumber(std::string_view text) {
    for (unsigned n = 10; n >= 1; --n)
        if (text.find(text::decimal(n)) != std::string_view::npos) return n;
    return 0;
}

OsVersion makeOsVersion(unsigned platformId, unsigned major, unsigned minor, std::uint32_t buildField,
                        std::string_view servicePackText) {
    OsVersion v;
    v.nt = platformId == kPlatformNt;
    v.major = major;
    v.minor = minor;
    // On the 9x family only the low 16 bits are the build. For example, 0x040A08AE gives build
    // 0x08AE.
    v.build = v.nt ? buildField : (buildField & 0xFFFF);
    if (!v.nt && major == 4 && minor == 10 && buildField > kLastWindows98Build) v.minor = 11;
    v.servicePack = servicePackNumber(servicePackText);
    return v;
}

std::string architectureName(unsigned processorArchitecture) {
    switch (processorArchitecture) {
    case 0: return "X86";
    case 6: return "IA64";
    case 9: return "AMD64";
    default: return "UNKNOWN";
    }
}

std::string FileVersion::text() const {
    return text::decimal(major) + "." + text::decimal(minor) + "." + text::decimal(build) + "." +
           text::decimal(revision);
}

std::string SystemInfo::longPath(const std::string& path) const {
    // Each component lookup goes through the virtual storedName, so a fake that overrides
    // storedName also drives longPath.
    return platform::longPath(path, [this](const std::string& p) { return storedName(p); });
}

bool SystemInfo::isMemberOfGroup(unsigned relativeId) const {
    return !osVersion().nt || tokenHasBuiltinGroup(relativeId);
}

bool SystemInfo::isInGroup(BuiltinGroup group) const {
    if (!osVersion().nt) return group == BuiltinGroup::Administrators;
    return tokenHasBuiltinGroup(static_cast<unsigned>(group));
}

bool SystemInfo::isAdministrator() const {
    const OsVersion v = osVersion();
    if (!v.nt) return true;
    // For example, version 6.1 in Administrators but not elevated gives false. Version 5.1 in
    // Administrators gives true without asking about elevation.
    return tokenHasBuiltinGroup(static_cast<unsigned>(BuiltinGroup::Administrators)) && (v.major < 6 || isElevated());
}

} // namespace velmora::platform
