#include "TavrinConsole/DynamicLibrary.h"

#include <dlfcn.h>

namespace HVX::TavrinConsole {

void* OpenLibrary(const char* path) { return ::dlopen(path, RTLD_LAZY); }

void* FindSymbol(void* library, const char* name) { return ::dlsym(library, name); }

void CloseLibrary(void* library) { ::dlclose(library); }

std::string LastLoaderError()
{
    const char* error = ::dlerror(); // NOLINT(concurrency-mt-unsafe): the loader keeps this text per thread
    return error != nullptr ? error : "";
}

} // namespace HVX::TavrinConsole
