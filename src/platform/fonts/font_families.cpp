// Choosing an installed family for a missing one.
#include "platform/fonts/font_families.h"

#include <cwctype>

namespace {

// Used on both sides of each comparison, which makes the matching in this file case-insensitive.
// Characters are mapped one by one, following the C locale in force.
std::wstring Lower(std::wstring_view s)
{
    std::wstring lower(s);
    for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return lower;
}

// Unused compatible slots are null, and FindFirstOf skips them. An entry with {} has a known kind
// but no metric-compatible family.
struct KnownFamily {
    const wchar_t* name; // lower case
    FamilyKind kind;
    const wchar_t* compatible[4]; // metric-compatible families, best first (fontconfig's aliases)
};

const KnownFamily kKnownFamilies[] = {
    {L"arial", FamilyKind::SansSerif, {L"liberation sans", L"arimo", L"albany amt", L"nimbus sans"}},
    {L"helvetica", FamilyKind::SansSerif, {L"nimbus sans", L"nimbus sans l", L"liberation sans", L"arimo"}},
    {L"segoe ui", FamilyKind::SansSerif, {}},
    {L"verdana", FamilyKind::SansSerif, {L"dejavu sans"}},
    {L"tahoma", FamilyKind::SansSerif, {L"dejavu sans"}},
    {L"calibri", FamilyKind::SansSerif, {L"carlito"}},
    {L"times new roman", FamilyKind::Serif, {L"liberation serif", L"tinos", L"thorndale amt", L"nimbus roman"}},
    {L"georgia", FamilyKind::Serif, {L"gelasio"}},
    {L"cambria", FamilyKind::Serif, {L"caladea"}},
    {L"courier new", FamilyKind::Monospace, {L"liberation mono", L"cousine", L"cumberland amt", L"nimbus mono ps"}},
    {L"courier", FamilyKind::Monospace, {L"nimbus mono ps", L"liberation mono", L"cousine"}},
    {L"consolas", FamilyKind::Monospace, {}},
    {L"lucida console", FamilyKind::Monospace, {}},
    {L"cascadia mono", FamilyKind::Monospace, {}},
    {L"cascadia code", FamilyKind::Monospace, {}},
};

// The match is on the whole name, so the argument must already be lowered. The pointer leads into
// the static table and stays valid.
const KnownFamily* FindKnown(const std::wstring& lower)
{
    for (const KnownFamily& known : kKnownFamilies)
        if (lower == known.name) return &known;
    return nullptr;
}

// fontconfig's default preference of each kind (60-latin.conf), limited to families free systems ship.
const wchar_t* const kPreferredSans[] = {L"dejavu sans", L"liberation sans", L"noto sans", L"nimbus sans",
                                         L"arimo",       L"arial",           L"tahoma"};
const wchar_t* const kPreferredSerif[] = {L"dejavu serif", L"liberation serif", L"noto serif", L"nimbus roman",
                                          L"tinos",        L"times new roman"};
const wchar_t* const kPreferredMono[] = {L"dejavu sans mono", L"liberation mono", L"noto sans mono",
                                         L"nimbus mono ps",   L"cousine",         L"courier new"};

// Both sides must be lowered already. Returns the position of the first match, so the earlier of
// two duplicates wins, or -1.
int FindName(const std::vector<std::wstring>& lowerInstalled, std::wstring_view lowerName)
{
    for (std::size_t i = 0; i < lowerInstalled.size(); ++i)
        if (lowerInstalled[i] == lowerName) return static_cast<int>(i);
    return -1;
}

// The outer loop runs over the wanted names, so their order counts, not the order of installation.
// For Arial with "Arimo" and "Liberation Sans" installed in that order, the result is 1, because
// Liberation Sans comes first in the table. N is deduced, so lists of different lengths can share
// this.
template <std::size_t N>
int FindFirstOf(const std::vector<std::wstring>& lowerInstalled, const wchar_t* const (&names)[N])
{
    for (const wchar_t* name : names)
        if (name)
            if (int found = FindName(lowerInstalled, name); found >= 0) return found;
    return -1;
}

bool Contains(const std::wstring& s, const wchar_t* part)
{
    return s.find(part) != std::wstring::npos;
}

bool SaysMonospace(const std::wstring& lower)
{
    return Contains(lower, L"mono") || Contains(lower, L"courier") || Contains(lower, L"console");
}

// Guesses the kind from words in the name. Monospace wins over the rest, so "noto sans mono" isn't
// sans-serif, and "sans" wins over "serif", so "ms sans serif" is sans-serif.
bool SaysKind(const std::wstring& lower, FamilyKind kind)
{
    switch (kind) {
    case FamilyKind::Monospace:
        return SaysMonospace(lower);
    case FamilyKind::Serif:
        return Contains(lower, L"serif") && !Contains(lower, L"sans") && !SaysMonospace(lower);
    case FamilyKind::SansSerif:
        return Contains(lower, L"sans") && !SaysMonospace(lower);
    case FamilyKind::Unknown:
        break;
    }
    return false;
}

// Tries the ordered list for the kind first, then any installed family whose name suggests it.
// With only "Foo Serif" installed, the serif list finds nothing and the name check returns 0.
int PreferredOfKind(const std::vector<std::wstring>& lowerInstalled, FamilyKind kind)
{
    int found = kind == FamilyKind::Monospace ? FindFirstOf(lowerInstalled, kPreferredMono)
                : kind == FamilyKind::Serif   ? FindFirstOf(lowerInstalled, kPreferredSerif)
                                              : FindFirstOf(lowerInstalled, kPreferredSans);
    if (found >= 0) return found;
    for (std::size_t i = 0; i < lowerInstalled.size(); ++i)
        if (SaysKind(lowerInstalled[i], kind)) return static_cast<int>(i);
    return -1;
}

} // namespace

// Looks in the table alone and doesn't guess from the name, so "DejaVu Sans" gives Unknown.
FamilyKind KindOfFamily(std::wstring_view family)
{
    const KnownFamily* known = FindKnown(Lower(family));
    return known ? known->kind : FamilyKind::Unknown;
}

// Returns null for Unknown, so callers must check before using the result as a string.
const char* GenericFamilyName(FamilyKind kind)
{
    switch (kind) {
    case FamilyKind::SansSerif:
        return "sans-serif";
    case FamilyKind::Serif:
        return "serif";
    case FamilyKind::Monospace:
        return "monospace";
    case FamilyKind::Unknown:
        break;
    }
    return nullptr;
}

// Compares the whole name: "Sans" is generic, "Noto Sans" is not.
bool IsGenericFamilyName(std::wstring_view family)
{
    static const wchar_t* const names[] = {L"sans-serif", L"sans",    L"serif",   L"monospace", L"mono",
                                           L"system-ui",  L"cursive", L"fantasy", L"emoji",     L"math"};
    std::wstring lower = Lower(family);
    for (const wchar_t* name : names)
        if (lower == name) return true;
    return false;
}

// Goes from the closest substitute to the loosest and returns an index into installed, or -1. For
// Consolas with "DejaVu Sans" and "DejaVu Sans Mono" installed, there is no exact or compatible
// family, but the monospace list gives 1.
int ChooseInstalledFamily(std::wstring_view requested, const std::vector<std::wstring>& installed, bool strict)
{
    std::vector<std::wstring> lowerInstalled;
    lowerInstalled.reserve(installed.size());
    // Keeps the order and length of installed, so a position found in the lowered copy is valid
    // for the caller's list.
    for (const std::wstring& name : installed) lowerInstalled.push_back(Lower(name));
    const std::wstring lower = Lower(requested);
    if (lower.empty()) return -1;

    if (int found = FindName(lowerInstalled, lower); found >= 0) return found;
    const KnownFamily* known = FindKnown(lower);
    FamilyKind kind = known ? known->kind : FamilyKind::Unknown;
    // Comes before the choice by kind because a metric-compatible family keeps the text widths,
    // and so the layout, of the missing one.
    if (known)
        if (int found = FindFirstOf(lowerInstalled, known->compatible); found >= 0) return found;
    // A generic name asks for its kind as a Windows family would.
    if (lower == L"sans-serif" || lower == L"sans") kind = FamilyKind::SansSerif;
    if (lower == L"serif") kind = FamilyKind::Serif;
    if (lower == L"monospace" || lower == L"mono") kind = FamilyKind::Monospace;
    if (kind != FamilyKind::Unknown)
        if (int found = PreferredOfKind(lowerInstalled, kind); found >= 0) return found;
    // Strict still accepts a compatible family or one of the same kind; it rules out only the
    // unrelated fallbacks below.
    if (strict) return -1;
    if (int found = PreferredOfKind(lowerInstalled, FamilyKind::SansSerif); found >= 0) return found;
    // The last resort is whatever is installed first.
    return installed.empty() ? -1 : 0;
}
