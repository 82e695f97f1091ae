#pragma once
// The layout of the version note, shared by its reader and by the tests that
// build files around it. VersionNote.S.in writes the same.
#include <cstdint>

namespace versionnote {

// The owner name, with its terminating zero as the note counts it.
constexpr char Owner[] = "arccos-bench";
constexpr std::uint32_t Type = 1;

// Two 32-bit words, as a Windows fixed version record holds the file
// version: Major << 16 | Minor, then Release << 16 | Build.
constexpr std::uint32_t DescriptorSize = 8;

}  // namespace versionnote
