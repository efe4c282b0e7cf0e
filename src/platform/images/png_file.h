// Image files: new files created without ever replacing one, and PNG files written and read with zlib
// (the same encoder on every platform).
// Safe to call from any thread; nothing here touches shared state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Opens a new file "<folder>/<stem><extension>" for writing, creating the folder (one level) when
// it is missing. When that name is taken, "<stem>-2<extension>", "-3"... are tried: an existing file
// is never opened. Returns the descriptor and sets *path, or -1 with the reason in *error.
int CreateNewFile(const std::string& folder, const std::string& stem, const std::string& extension, std::string* path,
                  std::string* error);

// Encodes rows of RGBA8 pixels (row 0 at the top when topDown, else at the bottom) as an RGB PNG
// into the descriptor, then closes it. False with the reason in *error (e.g. a full disk).
bool WritePng(int fd, const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height, bool topDown,
              std::string* error);

// RGBA8 rows from the top, read from a PNG file (8-bit grey, RGB or with alpha, not interlaced: what
// this system and common tools write). False with the reason in *error.
bool ReadPng(const std::string& path, std::uint32_t* width, std::uint32_t* height, std::vector<std::uint8_t>* rgba,
             std::string* error);
