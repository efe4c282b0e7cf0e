/*
 * Exercises file creation and PNG encoding and decoding on a real file system. CreateNewFile picks
 * a free name and hands back an open descriptor with the path it chose, WritePng encodes pixels to
 * that descriptor, and ReadPng decodes the path again so that pixels can be compared. Failures
 * come back as -1 or false with a text in the error string, which the tests check along with the
 * result.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/images/png_file.h"
#include "test_support.h"

namespace {

// A 3 x 2 image with every pixel different, bottom row first as the back buffer hands it over.
std::vector<std::uint8_t> BottomUpImage()
{
    // A pixel is {10x, 100+y, 200+x+y, 0}, so a swapped row, column or channel changes a value: x
    // = 2, y = 1 gives {20, 101, 203, 0}. Alpha is 0 so that passing it through unchanged would be
    // noticed.
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            rgba.insert(rgba.end(), {std::uint8_t(10 * x), std::uint8_t(100 + y), std::uint8_t(200 + x + y), 0});
    return rgba;
}

TEST(PngFile, NewFilesNeverReplaceOneAndGetNumberedNames)
{
    ScopedWorkDir dir;
    std::set<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        std::string path, error;
        const int fd = CreateNewFile("Shots", "2026-01-02_03-04-05", ".png", &path, &error);
        ASSERT_GE(fd, 0) << error;
        ASSERT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);
        paths.insert(path);
    }
    EXPECT_EQ(paths, (std::set<std::string>{"Shots/2026-01-02_03-04-05.png", "Shots/2026-01-02_03-04-05-2.png",
                                            "Shots/2026-01-02_03-04-05-3.png"}));
    // A name taken by something else (here a folder) is skipped too, and nothing is emptied.
    std::filesystem::create_directory("Shots/2026-01-02_03-04-05-4.png");
    std::string path, error;
    const int fd = CreateNewFile("Shots", "2026-01-02_03-04-05", ".png", &path, &error);
    ASSERT_GE(fd, 0) << error;
    ::close(fd);
    EXPECT_EQ(path, "Shots/2026-01-02_03-04-05-5.png");
    EXPECT_EQ(std::filesystem::file_size("Shots/2026-01-02_03-04-05.png"), 1u);
}

TEST(PngFile, AFolderThatCannotBeMadeIsAnErrorNamingIt)
{
    ScopedWorkDir dir;
    WriteFile("Shots", "a file where the folder should be");
    std::string path, error;
    EXPECT_EQ(CreateNewFile("Shots", "stem", ".png", &path, &error), -1);
    EXPECT_NE(error.find("'Shots/stem.png'"), std::string::npos) << error;
    EXPECT_NE(error.find(ReasonCreatingInside("Shots")), std::string::npos) << error;
    error.clear();
    // The parent 'missing' does not exist either, and the expected text shows that the chain of
    // folders above the last one is not created.
    EXPECT_EQ(CreateNewFile("missing/deeper", "stem", ".png", &path, &error), -1);
    EXPECT_EQ(error, "cannot create folder 'missing/deeper': No such file or directory");
}

TEST(PngFile, WrittenImageReadsBackTopRowFirstWithoutAlpha)
{
    ScopedWorkDir dir;
    const auto image = BottomUpImage();
    std::string path, error;
    const int fd = CreateNewFile(".", "image", ".png", &path, &error);
    ASSERT_GE(fd, 0) << error;
    // The fifth argument tells the row order. With false the first row in memory is the bottom of
    // the picture and the file gets the rows reversed; the large test passes true and reads its
    // rows back in the order given.
    ASSERT_TRUE(WritePng(fd, image.data(), 3, 2, false, &error)) << error;
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(ReadPng(path, &width, &height, &rgba, &error)) << error;
    ASSERT_EQ(width, 3u);
    ASSERT_EQ(height, 2u);
    // Top-left pixel: the source's bottom row (y = 1), x = 0; alpha becomes opaque.
    EXPECT_EQ(std::vector<std::uint8_t>(rgba.begin(), rgba.begin() + 4), (std::vector<std::uint8_t>{0, 101, 201, 255}));
    // Bottom-right: source row 0, x = 2.
    EXPECT_EQ(std::vector<std::uint8_t>(rgba.end() - 4, rgba.end()), (std::vector<std::uint8_t>{20, 100, 202, 255}));
}

TEST(PngFile, ALargeImageIsWrittenInSeveralChunksAndReadsBackExactly)
{
    // 1024 x 1024 of noise does not compress: its data spans several IDAT chunks (the encoder writes
    // them as it goes), and smooth rows below it exercise every filter.
    ScopedWorkDir dir;
    constexpr std::uint32_t kSide = 1024;
    std::vector<std::uint8_t> image(static_cast<std::size_t>(kSide) * kSide * 4);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < image.size(); ++i) {
        const std::size_t y = i / (kSide * 4);
        state = state * 1664525u + 1013904223u;
        // Rows 0 to 699 take the generator's top byte, because its low bits repeat after short
        // periods. From row 700 the byte is x + y modulo 256, the same in all four channels: x =
        // 0, y = 700 gives 188.
        image[i] = y < 700 ? static_cast<std::uint8_t>(state >> 24) : static_cast<std::uint8_t>(i / 4 % kSide + y);
    }
    std::string path, error;
    const int fd = CreateNewFile(".", "large", ".png", &path, &error);
    ASSERT_GE(fd, 0) << error;
    ASSERT_TRUE(WritePng(fd, image.data(), kSide, kSide, true, &error)) << error;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t chunks = 0;
    for (std::size_t at = bytes.find("IDAT"); at != std::string::npos; at = bytes.find("IDAT", at + 4)) ++chunks;
    EXPECT_GE(chunks, 2u);
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(ReadPng(path, &width, &height, &rgba, &error)) << error;
    ASSERT_EQ(width, kSide);
    ASSERT_EQ(height, kSide);
    std::size_t differing = 0;
    // Every fourth byte is alpha and must read back as 255. Mismatches are counted so that a
    // broken encoder gives one failure, not up to 4194304.
    for (std::size_t i = 0; i < image.size(); ++i) differing += (i % 4 == 3 ? 255 : image[i]) != rgba[i];
    EXPECT_EQ(differing, 0u);
}

TEST(PngFile, AFullDiskIsAnErrorNotACrash)
{
    // This device opens normally and fails writes with ENOSPC, so the error has to come from
    // writing, not from opening.
    const int fd = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    const auto image = BottomUpImage();
    std::string error;
    EXPECT_FALSE(WritePng(fd, image.data(), 3, 2, false, &error));
    EXPECT_EQ(error, "No space left on device");
}

TEST(PngFile, ReadingSomethingElseIsAnError)
{
    ScopedWorkDir dir;
    WriteFile("not.png", "GIF89a and some more bytes");
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    std::string error;
    EXPECT_FALSE(ReadPng("not.png", &width, &height, &rgba, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(ReadPng("absent.png", &width, &height, &rgba, &error));
    // The string still holds text from the call before unless this one replaces it, so a check for
    // non-empty would prove nothing here.
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

} // namespace
