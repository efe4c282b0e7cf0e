#include "platform/images/png_file.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string SystemError(int code) {
    return std::strerror(code);
}

// What the callbacks hand back through libpng: the descriptor, and the first failure's text.
struct PngIo {
    int fd = -1;
    FILE* file = nullptr;
    char message[256] = {};
};

void RecordError(png_structp png, png_const_charp text) {
    auto* io = static_cast<PngIo*>(png_get_error_ptr(png));
    if (io && io->message[0] == '\0') std::snprintf(io->message, sizeof io->message, "%s", text);
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

void WriteToDescriptor(png_structp png, png_bytep data, png_size_t length) {
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    while (length > 0) {
        const ssize_t written = ::write(io->fd, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            std::snprintf(io->message, sizeof io->message, "%s",
                          written < 0 ? std::strerror(errno) : "nothing written");
            png_error(png, io->message);
        }
        data += written;
        length -= static_cast<png_size_t>(written);
    }
}

void FlushNothing(png_structp) {}

// The libpng calls proper: no object with a destructor lives in this frame, so a longjmp out of
// libpng skips nothing.
bool EncodeRows(PngIo* io, png_bytepp rows, std::uint32_t width, std::uint32_t height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, io, RecordError, IgnoreWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, io, WriteToDescriptor, FlushNothing);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_filler(png, 0, PNG_FILLER_AFTER); // the input's alpha byte is dropped
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool DecodeRows(PngIo* io, png_structp* pngOut, png_infop* infoOut, std::vector<std::uint8_t>* rgba,
                std::uint32_t* width, std::uint32_t* height) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, io, RecordError, IgnoreWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    *pngOut = png;
    *infoOut = info;
    if (!info || setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, io->file);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(*width) * 4)
        png_error(png, "unexpected row size");
    rgba->resize(static_cast<std::size_t>(*width) * *height * 4);
    for (std::uint32_t y = 0; y < *height; ++y)
        png_read_row(png, rgba->data() + static_cast<std::size_t>(y) * *width * 4, nullptr);
    png_read_end(png, nullptr);
    return true;
}

} // namespace

int CreateNewFile(const std::string& folder, const std::string& stem, const std::string& extension,
                  std::string* path, std::string* error) {
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        *error = "cannot create folder '" + folder + "': " + SystemError(errno);
        return -1;
    }
    // Bounded, so a folder full of one stamp's names ends in an error rather than a long loop.
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const std::string name =
            folder + "/" + stem + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + extension;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            *path = name;
            return fd;
        }
        if (errno != EEXIST) {
            *error = "cannot create '" + name + "': " + SystemError(errno);
            return -1;
        }
    }
    *error = "every name for '" + folder + "/" + stem + extension + "' up to -1000 is taken";
    return -1;
}

bool WritePng(int fd, const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height, bool topDown,
              std::string* error) {
    if (width == 0 || height == 0 || !rgba) {
        ::close(fd);
        *error = "empty image";
        return false;
    }
    std::vector<png_bytep> rows(height);
    const std::size_t pitch = static_cast<std::size_t>(width) * 4;
    for (std::uint32_t y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(rgba + (topDown ? y : height - 1 - y) * pitch);
    PngIo io;
    io.fd = fd;
    bool ok = EncodeRows(&io, rows.data(), width, height);
    if (::close(fd) != 0 && ok) {
        std::snprintf(io.message, sizeof io.message, "%s", std::strerror(errno));
        ok = false;
    }
    if (!ok) *error = io.message[0] ? io.message : "the PNG encoder failed";
    return ok;
}

bool ReadPng(const std::string& path, std::uint32_t* width, std::uint32_t* height,
             std::vector<std::uint8_t>* rgba, std::string* error) {
    PngIo io;
    io.file = std::fopen(path.c_str(), "rb");
    if (!io.file) {
        *error = "cannot open '" + path + "': " + SystemError(errno);
        return false;
    }
    png_structp png = nullptr;
    png_infop info = nullptr;
    const bool ok = DecodeRows(&io, &png, &info, rgba, width, height);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(io.file);
    if (!ok) *error = io.message[0] ? io.message : "not a PNG file";
    return ok;
}
