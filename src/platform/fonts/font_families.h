// Which installed family stands in for one that is missing: the Windows families the system asks
// for ("Arial", "Consolas") are not installed everywhere (Linux, a bare Wine prefix). The choice
// follows what fontconfig's stock configuration does, so that both platforms pick alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class FamilyKind { Unknown, SansSerif, Serif, Monospace };

// The kind of a well-known Windows family ("consolas": Monospace); Unknown for other names.
// Case-insensitive.
FamilyKind KindOfFamily(std::wstring_view family);
// fontconfig's generic name for a kind: "sans-serif", "serif", "monospace"; null for Unknown.
const char* GenericFamilyName(FamilyKind kind);
// True for the generic names themselves ("sans-serif", "monospace", "mono"...).
bool IsGenericFamilyName(std::wstring_view family);

// The index in `installed` of the family to use for `requested`, or -1:
//  1. the family itself (case-insensitive);
//  2. a metric-compatible family ("Liberation Sans" for "Arial");
//  3. for a known Windows family, the preferred installed family of its kind, then any whose name
//     says its kind ("... Mono", "... Serif", "... Sans");
//  4. unless strict, the preferred sans-serif family, then the first installed one.
int ChooseInstalledFamily(std::wstring_view requested, const std::vector<std::wstring>& installed, bool strict);
