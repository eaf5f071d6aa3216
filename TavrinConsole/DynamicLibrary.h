#pragma once

// Thin seam over the platform's run-time loader.

#include <string>

namespace HVX::TavrinConsole {

// Opens the library with lazy binding; a path without "/" is found by the loader's search rules
// (which include the executable's run-time search path). Null on failure.
void* OpenLibrary(const char* path);
// The address of an exported name, or null.
void* FindSymbol(void* library, const char* name);
void CloseLibrary(void* library);
// The loader's reason for the last failure (it names the file), or empty.
std::string LastLoaderError();

} // namespace HVX::TavrinConsole
