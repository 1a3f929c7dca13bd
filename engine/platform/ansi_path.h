// Paths as ANSI text: every path the engine handles is single-byte text in the system code
// page. A path with characters the code page cannot express is replaced by its short (8.3) form.
#pragma once

#include <string>
#include <string_view>

namespace velmora::platform {

#if defined(_WIN32)
// The ANSI text of a path the system gave in UTF-16 (a shell folder, the engine's own file):
// the exact conversion when the code page expresses every character; otherwise the conversion
// of the short (8.3) form when that one is exact; otherwise empty (the path exists on a volume
// without short names, or does not exist, and no ANSI text names it). With maxLength, a form
// longer than that does not count: the "A" functions take no more than MAX_PATH characters, so
// a folder the engine works in needs room for the names it adds.
std::string ansiPath(std::u16string_view widePath, std::size_t maxLength = std::string::npos);

// Text in the system code page as UTF-16 for the wide-only interfaces (logon starts, the task
// scheduler, the HTTP client, dialog templates), and back.
std::wstring wideFromAnsi(std::string_view text);
std::string ansiFromWide(std::wstring_view text);
#endif

} // namespace velmora::platform
