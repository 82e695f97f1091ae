#pragma once
// The functions a shared library offers, read from its file without loading
// it: loading a library runs its constructors, which only the check's child
// process may do. The window offers them to choose a --function from.
#include <cstdint>
#include <string>
#include <vector>

namespace outside {

// The file the dynamic loader would load for LIBRARY: a name with a '/' as
// it stands, any other looked up as the loader does, in LD_LIBRARY_PATH, the
// loader's cache (ldconfig -p) and the default folders, taking the first
// 64-bit x86-64 ELF file found. "" when there is none.
std::string FindLibraryFile(const std::string& library);

// The names of the functions the library exports (defined, global or weak,
// visible from outside, in its dynamic symbol table) that contain `part`,
// in any letter case; sorted, each once (a function of several versions is
// one name). A library that cannot be found or read, or is not a 64-bit
// x86-64 ELF shared object, has none.
std::vector<std::string> ExportedFunctions(const std::string& library, const std::string& part);

// The same with each one's address in the library (its symbol's value):
// two names at one address are one function.
struct TExportedFunction {
    std::string Name;
    std::uint64_t Address = 0;
};
std::vector<TExportedFunction> ExportedFunctionAddresses(const std::string& library, const std::string& part);

}  // namespace outside
