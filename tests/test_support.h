// Helpers shared by the tests.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>

#include "platform/win32.h"

// Makes a fresh directory and works inside it for the test's lifetime.
class ScopedWorkDir {
  public:
    ScopedWorkDir()
    {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("korvel-test-" + std::to_string(rd()) + std::to_string(::getpid()));
        std::filesystem::create_directories(path_);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~ScopedWorkDir()
    {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    ScopedWorkDir(const ScopedWorkDir&) = delete;
    ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The reason this platform's C library gives for creating a file inside FILE, a plain file (glibc says
// "Not a directory", Windows' runtime "No such file or directory"): the messages that carry it compare
// against this rather than one platform's words.
inline std::string ReasonCreatingInside(const std::string& file)
{
    errno = 0;
    if (std::FILE* probe = std::fopen((file + "/probe").c_str(), "wb")) {
        std::fclose(probe);
        return "(created a file inside '" + file + "')";
    }
    return std::strerror(errno);
}

// The project folder (config.ini, Shaders/, Models/): KORVEL_SOURCE_DIR, else the build's own
// (tests/source_dir.cpp).
std::filesystem::path SourceDir();

// Whether the tests run under Wine, whose system texts and a few behaviours differ from Windows'.
inline bool UnderWine()
{
#if defined(_WIN32)
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}
