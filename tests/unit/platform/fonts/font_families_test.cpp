// Which installed family stands in for a missing one (used where no fontconfig decides, as under Wine).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fonts/font_families.h"

namespace {

// The families a fresh Wine prefix on Debian offers (its own and the host's), in its order.
const std::vector<std::wstring> kWinePrefix = {
    L"Marlett",
    L"Symbol",
    L"Tahoma",
    L"Wingdings",
    L"C059",
    L"D050000L",
    L"DejaVu Sans",
    L"DejaVu Sans Mono",
    L"DejaVu Serif",
    L"Liberation Mono",
    L"Liberation Sans",
    L"Liberation Serif",
    L"Nimbus Mono PS",
    L"Nimbus Roman",
    L"Nimbus Sans",
    L"Nimbus Sans Narrow",
    L"URW Gothic",
    L"Z003",
};

std::wstring Chosen(const std::wstring& requested, const std::vector<std::wstring>& installed, bool strict)
{
    int index = ChooseInstalledFamily(requested, installed, strict);
    return index < 0 ? L"(none)" : installed[static_cast<std::size_t>(index)];
}

} // namespace

TEST(FontFamilies, MissingWindowsFamiliesTakeTheClosestInstalledOne)
{
    struct Case {
        const wchar_t* requested;
        bool strict;
        const wchar_t* expected;
    } cases[] = {
        {L"Arial", true, L"Liberation Sans"}, // metric-compatible, as fontconfig's aliases say
        {L"ARIAL", true, L"Liberation Sans"},
        {L"Consolas", true, L"DejaVu Sans Mono"}, // no metric twin: the preferred monospace
        {L"Courier New", true, L"Liberation Mono"},
        {L"Times New Roman", true, L"Liberation Serif"},
        {L"Helvetica", true, L"Nimbus Sans"},
        {L"Segoe UI", true, L"DejaVu Sans"},
        {L"Tahoma", true, L"Tahoma"},                  // installed: itself
        {L"dejavu serif", true, L"DejaVu Serif"},      // names match without regard to case
        {L"monospace", true, L"DejaVu Sans Mono"},     // generic names ask for their kind
        {L"No Such Family Qz", true, L"(none)"},       // unknown and strict: nothing
        {L"No Such Family Qz", false, L"DejaVu Sans"}, // unknown, not strict: the default sans
        {L"", false, L"(none)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Chosen(c.requested, kWinePrefix, c.strict), c.expected) << c.requested;
}

TEST(FontFamilies, WithoutPreferredFamiliesANameThatSaysTheKindIsTaken)
{
    const std::vector<std::wstring> odd = {L"Marlett", L"Qux Sans Mono", L"Bar Mono", L"Foo Sans", L"Baz Serif"};
    EXPECT_EQ(Chosen(L"Consolas", odd, true), L"Qux Sans Mono");
    EXPECT_EQ(Chosen(L"Arial", odd, true), L"Foo Sans"); // not the monospaced "Qux Sans Mono"
    EXPECT_EQ(Chosen(L"Times New Roman", odd, true), L"Baz Serif");
    const std::vector<std::wstring> courierOnly = {L"Wingdings", L"Courier 10 Pitch"};
    EXPECT_EQ(Chosen(L"Lucida Console", courierOnly, true), L"Courier 10 Pitch");
}

TEST(FontFamilies, NothingOfTheKindFailsWhenStrict)
{
    const std::vector<std::wstring> symbols = {L"Marlett", L"Webdings"};
    EXPECT_EQ(Chosen(L"Consolas", symbols, true), L"(none)");
    EXPECT_EQ(Chosen(L"Arial", symbols, true), L"(none)");
    EXPECT_EQ(Chosen(L"Arial", symbols, false), L"Marlett"); // the last resort: any font at all
    EXPECT_EQ(Chosen(L"Arial", {}, false), L"(none)");
}

TEST(FontFamilies, KnownWindowsFamiliesHaveAKind)
{
    EXPECT_EQ(KindOfFamily(L"Consolas"), FamilyKind::Monospace);
    EXPECT_EQ(KindOfFamily(L"arial"), FamilyKind::SansSerif);
    EXPECT_EQ(KindOfFamily(L"Times New Roman"), FamilyKind::Serif);
    EXPECT_EQ(KindOfFamily(L"Liberation Sans"), FamilyKind::Unknown);
    EXPECT_STREQ(GenericFamilyName(FamilyKind::Monospace), "monospace");
    EXPECT_EQ(GenericFamilyName(FamilyKind::Unknown), nullptr);
    EXPECT_TRUE(IsGenericFamilyName(L"Sans-Serif"));
    EXPECT_FALSE(IsGenericFamilyName(L"DejaVu Sans"));
}
