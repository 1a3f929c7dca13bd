// The command reference an author works from (docs/commands.md), written from the command
// registry and its reference table, so the document and the engine cannot drift apart: a test
// compares the file with this text.
#pragma once

#include <string>

namespace velmora::builder {

std::string commandReferenceText();

} // namespace velmora::builder
