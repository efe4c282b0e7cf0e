// UTF-8 <-> wide text for the layer.
#pragma once

#include <filesystem>
#include <string>

std::string WideToUtf8(const std::wstring& text);
// Invalid UTF-8 bytes are taken as Latin-1 characters, so nothing is lost or rejected.
std::wstring Utf8ToWide(const std::string& text);

// File system paths from and to UTF-8 text, on both platforms (a path's narrow form on Windows is
// the ANSI code page, which cannot hold every user's folder name).
std::filesystem::path Utf8Path(const std::string& text);
std::string PathUtf8(const std::filesystem::path& path);
