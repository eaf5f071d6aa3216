#pragma once

// The scanner library's file name: "libTavrin" plus the platform's shared-library suffix.
// This is the one place that knows the suffix.

namespace HVX::TavrinConsole {

#if defined(__APPLE__)
inline constexpr const char* kTavrinLibraryFile = "libTavrin.dylib";
#else
inline constexpr const char* kTavrinLibraryFile = "libTavrin.so";
#endif

} // namespace HVX::TavrinConsole
