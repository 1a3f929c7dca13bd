// Fuzzes the builder's project reader: a project it accepts, written back in the dump's form
// (named parameters where the registry names them), reads to the same payload and writes the
// same text again. Only ProjectError may come out of the reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "builder/project.h"
#include "fuzz_check.h"

using namespace velmora;
using velmora::fuzz::check;
using namespace velmora::builder;

namespace {


} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Project project;
    try {
        project = parseProject(text);
    } catch (const ProjectError&) {
        return 0;
    }
    const std::string dump = writeProject(project.payload);
    const Project again = parseProject(dump);
    check(writePayload(again.payload) == writePayload(project.payload));
    check(writeProject(again.payload) == dump);
    return 0;
}
