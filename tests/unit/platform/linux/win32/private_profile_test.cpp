/*
 * Writes small ini files and reads them back through the private-profile calls, then checks the
 * number parsers StrToIntExW and _wtof on their own. The fixture gives its tests a work directory
 * and one file name, and its two helpers turn the calls into plain return values. A test writes
 * the file first and reads it afterwards, often several times under the same name. The reader
 * keeps a cached copy that it trusts while size and time are unchanged, so rewriting the file is
 * part of what is exercised.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/win32.h"
#include "test_support.h"

namespace {

class IniTest : public ::testing::Test {
  protected:
    ScopedWorkDir dir;
    // The path part matters: Windows looks for a bare file name in its own directory, not in the
    // current one.
    const wchar_t* file = L"./test.ini";

    // The default text differs from an empty value, so a missing key shows. The buffer is fixed,
    // so size must not exceed 256.
    std::wstring Str(const wchar_t* section, const wchar_t* key, const wchar_t* def = L"dflt", DWORD size = 64)
    {
        wchar_t buffer[256];
        GetPrivateProfileStringW(section, key, def, buffer, size, file);
        return buffer;
    }
    // The call returns an unsigned value; the cast brings negative numbers such as -5 back.
    int Int(const wchar_t* section, const wchar_t* key, int def = -7)
    {
        return static_cast<int>(GetPrivateProfileIntW(section, key, def, file));
    }
};

TEST_F(IniTest, MissingFileSectionOrKeyGivesDefault)
{
    EXPECT_EQ(Str(L"display", L"WindowWidth"), L"dflt");
    EXPECT_EQ(Int(L"display", L"WindowWidth", 33), 33);
    // The file appears after reads that found none, so that earlier miss must not be remembered.
    WriteFile("test.ini", "[display]\nWindowWidth=800\n");
    EXPECT_EQ(Int(L"game", L"WindowWidth", 5), 5);
    EXPECT_EQ(Int(L"display", L"WindowHeight", 6), 6);
}

TEST_F(IniTest, NamesMatchWithoutCaseAndValuesLoseBlanksAndQuotes)
{
    // Mixes both line ends, blanks around the name and the value, and a name whose case differs
    // from the one asked for.
    WriteFile("test.ini", "; comment\n[Display]\r\n  windowwidth = 1280 \r\nTitle = \"quoted text\"\n");
    EXPECT_EQ(Int(L"DISPLAY", L"WindowWidth"), 1280);
    EXPECT_EQ(Str(L"display", L"title"), L"quoted text");
}

// The second [a] is not merged into the first: onlylater exists only there, so the caller's
// default 0 comes back.
TEST_F(IniTest, FirstSectionAndFirstKeyWin)
{
    WriteFile("test.ini", "[a]\nk=1\nk=2\n[b]\nx=9\n[a]\nk=3\nonlylater=4\n");
    EXPECT_EQ(Int(L"a", L"k"), 1);
    EXPECT_EQ(Int(L"a", L"onlylater", 0), 0);
    EXPECT_EQ(Int(L"b", L"x"), 9);
}

TEST_F(IniTest, ValueIsCutToTheBuffer)
{
    WriteFile("test.ini", "[s]\nk=0123456789abcdef\n");
    wchar_t buffer[8];
    // The returned count leaves out the terminator: 8 places hold 7 characters and the closing
    // null.
    EXPECT_EQ(GetPrivateProfileStringW(L"s", L"k", L"", buffer, 8, file), 7u);
    EXPECT_EQ(std::wstring(buffer), L"0123456");
}

TEST_F(IniTest, IntegerTexts)
{
    struct Case {
        const char* text;
        int expected;
    };
    // Parsing stops at the first character that does not fit, so 12abc gives 12. A value without
    // digits gives 0 and not the default -7, because the key exists.
    const Case cases[] = {{"80", 80}, {"-5", -5},     {"+12", 12},  {"12abc", 12},
                          {"abc", 0}, {"0x50", 0x50}, {"300", 300}, {"  42", 42}};
    for (const Case& c : cases) {
        WriteFile("test.ini", std::string("[s]\nk=") + c.text + "\n");
        EXPECT_EQ(Int(L"s", L"k"), c.expected) << c.text;
    }
}

TEST_F(IniTest, GarbageAndHugeLinesLoadWithoutHarm)
{
    std::string garbage;
    // 7919 is odd, so the bytes run through all 256 values, nulls and line ends included. The
    // largest product, about 792 million, still fits an int.
    for (int i = 0; i < 100000; ++i) garbage += static_cast<char>((i * 7919) % 256);
    // The line break before [s] ends the garbage, so the header starts a line of its own.
    WriteFile("test.ini", garbage + "\n[s]\nk=" + std::string(1 << 20, 'x') + "\nn=5\n");
    EXPECT_EQ(Str(L"s", L"k", L"", 32).size(), 31u);
    EXPECT_EQ(Int(L"s", L"n"), 5);
}

TEST_F(IniTest, NumbersBeyond32BitsSaturate)
{
    struct Case {
        const char* text;
        int expected;
    };
    // Decimals stop at the signed limits, while hex stops at 32 set bits, which read as -1. The
    // lowest int is written as a subtraction because 2147483648 is no int literal.
    const Case cases[] = {{"2147483647", 2147483647},
                          {"2147483648", 2147483647},
                          {"12800000000000000000000", 2147483647},
                          {"-2147483648", -2147483647 - 1},
                          {"-2147483649", -2147483647 - 1},
                          {"0xFFFFFFFF", -1},
                          {"0x100000000", -1},
                          {"0x123456789ABCDEF0", -1}};
    for (const Case& c : cases) {
        WriteFile("test.ini", std::string("[s]\nk=") + c.text + "\n");
        EXPECT_EQ(Int(L"s", L"k"), c.expected) << c.text;
    }
    int value = 0;
    // Saturation still counts as success.
    EXPECT_EQ(StrToIntExW(L"99999999999", STIF_SUPPORT_HEX, &value), TRUE);
    EXPECT_EQ(value, 2147483647);
    EXPECT_EQ(StrToIntExW(L"0x1234567890", STIF_SUPPORT_HEX, &value), TRUE);
    EXPECT_EQ(value, -1);
}

// Only a regular file is read: a FIFO without a writer must not hold the reader (an ordinary open
// would wait for good), nor a folder; both read as missing. UTF-16 big-endian reads as empty.
TEST_F(IniTest, FifoFolderAndBigEndianReadAsMissing)
{
    ASSERT_EQ(::mkfifo("test.ini", 0644), 0);
    EXPECT_EQ(Int(L"s", L"k", 7), 7);
    // The name must be free before something of another kind can take it.
    std::filesystem::remove("test.ini");
    std::filesystem::create_directory("test.ini");
    EXPECT_EQ(Int(L"s", L"k", 8), 8);
    std::filesystem::remove("test.ini");
    // The length is given because the text holds null bytes, where a plain C string would end. The
    // digit is written \x35 since \0 followed by 5 would be read as one octal escape.
    WriteFile("test.ini", std::string("\xFE\xFF\0[\0s\0]\0\n\0k\0=\0\x35\0\n", 18));
    EXPECT_EQ(Int(L"s", L"k", 9), 9);
}

// The flush form of WritePrivateProfileStringW drops the cached copy: the file is read again even
// when a change kept its size and time (which the cache otherwise trusts).
TEST_F(IniTest, FlushDropsTheCachedCopy)
{
    WriteFile("test.ini", "[s]\nk=1\n");
    EXPECT_EQ(Int(L"s", L"k"), 1);
    struct stat before {};
    ASSERT_EQ(::stat("test.ini", &before), 0);
    // Same length as before; with the old times put back below, nothing the cache looks at has
    // changed.
    WriteFile("test.ini", "[s]\nk=2\n");
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, "test.ini", times, 0), 0);
    EXPECT_EQ(Int(L"s", L"k"), 1);
    // A real write is refused and changes neither the file nor the cached copy. After the flush
    // the reader therefore finds 2, not 3.
    EXPECT_EQ(WritePrivateProfileStringW(L"s", L"k", L"3", file), FALSE);
    EXPECT_EQ(Int(L"s", L"k"), 1);
    EXPECT_EQ(WritePrivateProfileStringW(nullptr, nullptr, nullptr, file), TRUE);
    EXPECT_EQ(Int(L"s", L"k"), 2);
}

TEST(StrToIntExTest, HexAndDecimal)
{
    struct Case {
        const wchar_t* text;
        BOOL ok;
        int value;
    };
    const Case cases[] = {{L"0x57", TRUE, 0x57}, {L"0XA0", TRUE, 0xA0}, {L"80", TRUE, 80}, {L" -3", TRUE, -3},
                          {L"0x", FALSE, 0},     {L"zz", FALSE, 0},     {L"", FALSE, 0},   {L"12z", TRUE, 12}};
    for (const Case& c : cases) {
        // A start value no row expects shows that a failed parse stores 0 instead of leaving the
        // variable alone.
        int value = 1234;
        EXPECT_EQ(StrToIntExW(c.text, STIF_SUPPORT_HEX, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// Text with no leading number, empty text included, gives zero; a number may start with its
// decimal point.
TEST(WtofTest, TextThatIsNoNumberGivesZero)
{
    EXPECT_DOUBLE_EQ(_wtof(L".5"), 0.5);
    EXPECT_DOUBLE_EQ(_wtof(L"1024.0"), 1024.0);
    EXPECT_DOUBLE_EQ(_wtof(L"fast"), 0.0);
    EXPECT_DOUBLE_EQ(_wtof(L""), 0.0);
}

} // namespace
