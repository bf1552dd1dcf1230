// Where this build and its checkout put things, for the tests that run the built tools or read
// the source tree. The paths are defined in one generated file per test program: compiled into
// each test source they would make every one of them differ from checkout to checkout, and a
// fresh clone would miss the compiler cache for all of them.
#pragma once

namespace lumora_build {
extern const char* const kSourceDir;
extern const char* const kPlaylists;
extern const char* const kCatalogueTool;
extern const char* const kStreamProbe;
}  // namespace lumora_build

#define LUMORA_SOURCE_DIR (::lumora_build::kSourceDir)
#define LUMORA_PLAYLISTS (::lumora_build::kPlaylists)
#define LUMORA_CATALOGUE_TOOL (::lumora_build::kCatalogueTool)
#define LUMORA_STREAM_PROBE (::lumora_build::kStreamProbe)
