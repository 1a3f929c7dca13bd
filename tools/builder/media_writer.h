// The media of a build whose files live in the installation cache (build kind 2): the files of
// every Install Files statement that names a media go into that media, in the layout the media
// file triples describe. The offline media are a folder beside the setup (data\offline\), a web
// block is a 7z archive packed with 7zz (<block>.7zip, encrypted with its headers when the
// project gives it a password).
#pragma once

#include <string>
#include <vector>

#include "builder/project.h"

namespace velmora::builder {

// The folder ID of a source folder: eight upper-case hexadecimal digits derived from its path,
// so a rebuild gives the same layout.
std::string folderId(const std::string& sourceFolder);
// The folder ID of the folder a source file lies in.
std::string fileFolderId(const std::string& sourceFile);

// The media statement n's files are carried in: the media name without its backslash for an
// active Install Files statement with a media field in a build kind 2 project, else empty (the
// package's cabinet carries them).
std::string installFilesMedia(const SetupPayload& payload, std::size_t n);

// Writes the media into outDir and returns the payload with their triples and scrambled
// passwords added. Nothing happens for other build kinds.
SetupPayload writeMedia(const Project& project, const std::string& outDir);

} // namespace velmora::builder
