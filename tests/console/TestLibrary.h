#pragma once

// Reaches the Test_/Script_ hooks of a test scanner library that a binding has loaded: opening
// the same path again yields the same loaded copy.

#include <dlfcn.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace consoletest {

inline std::string LibraryDir(const std::string& name) { return std::string(TEST_LIBRARY_ROOT) + "/" + name; }

class TestLibrary {
public:
    explicit TestLibrary(const std::string& name)
        : m_Handle(::dlopen((LibraryDir(name) + "/libTavrin.so").c_str(), RTLD_LAZY))
    {
        if (m_Handle == nullptr) throw std::runtime_error(::dlerror());
    }
    ~TestLibrary() { ::dlclose(m_Handle); }
    TestLibrary(const TestLibrary&) = delete;
    TestLibrary& operator=(const TestLibrary&) = delete;

    template <typename Fn>
    Fn Get(const char* name) const
    {
        void* address = ::dlsym(m_Handle, name);
        if (address == nullptr) throw std::runtime_error(std::string("missing ") + name);
        return reinterpret_cast<Fn>(address);
    }

private:
    void* m_Handle;
};

inline std::vector<std::string> Lines(const std::ostringstream& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

} // namespace consoletest
