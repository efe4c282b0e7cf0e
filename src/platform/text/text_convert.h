// UTF-8 <-> wide text for the layer.
#pragma once

#include <string>

std::string WideToUtf8(const std::wstring& text);
// Invalid UTF-8 bytes are taken as Latin-1 characters, so nothing is lost or rejected.
std::wstring Utf8ToWide(const std::string& text);
