// The FBX file as a tree of records: what both encodings (binary 7.x and ASCII 7.x) have in common.
// The reader behind fbx_sdk.h and fbx_scene_builder.cpp; the writer (fbx_writer.h) and the fuzz target use it too.
//
// Parsing never trusts a length, count or offset in the file: every one is checked against the
// bytes that are left before anything is allocated for it, compressed arrays may not inflate past
// their declared size, nesting is limited, and any fault ends the parse with a message.
//
// Binary arrays may be left packed (FbxArrays::Defer): the parse then costs the record structure
// only, and a caller decodes just the arrays it wants, after checking their declared sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One property of a record. `type` is the binary type code: 'C' bool, 'Y' int16, 'I' int32,
// 'L' int64, 'F' float, 'D' double, 'S' string, 'R' raw bytes, and the arrays 'f' 'd' 'l' 'i' 'b'.
// ASCII values map to 'L' (integers), 'D' (reals), 'S' (quoted strings and bare words), and to
// 'l' or 'd' for "*N { a: ... }" arrays.
struct FbxValue {
    char type = 'L';
    std::int64_t integer = 0;           // C Y I L
    double real = 0.0;                  // F D
    std::string text;                   // S R
    std::vector<std::int64_t> integers; // l i b
    std::vector<double> reals;          // f d
    // A binary array left packed: its bytes in the parsed buffer (which must outlive the value),
    // zlib-compressed or raw. Its header has been checked; `length` is the declared element count.
    const std::uint8_t* packed = nullptr;
    std::uint32_t packedBytes = 0;
    std::uint32_t length = 0;
    bool compressed = false;

    bool IsNumber() const;
    bool IsArray() const;
    bool IsPacked() const { return packed != nullptr; }
    // Arrays of f or d: reals whatever their values.
    bool HoldsReals() const { return type == 'f' || type == 'd'; }
    // Scalars as a number (0 for strings and arrays).
    std::int64_t AsInteger() const;
    double AsReal() const;
    // Element count; for a packed array the declared one.
    std::size_t ArraySize() const;
};

struct FbxRecord {
    std::string name;
    std::vector<FbxValue> values;
    std::vector<FbxRecord> children;

    // The first child with this name, or null.
    const FbxRecord* Find(std::string_view childName) const;
};

struct FbxDocument {
    std::uint32_t version = 0; // 7400 for FBX 7.4
    bool binary = false;
    FbxRecord root; // unnamed; the top-level records are its children
};

// Limits that keep a hostile file from exhausting the stack or memory.
constexpr int kFbxMaxDepth = 64;
constexpr std::uint64_t kFbxMaxFileBytes = 1ull << 31;
// Total bytes all arrays of one file may hold once decoded.
constexpr std::uint64_t kFbxMaxDecodedBytes = 1ull << 30;

// Decode: every array is decoded during the parse (within kFbxMaxDecodedBytes in all).
// Defer: binary arrays stay packed in `data` until DecodeFbxArray; ASCII arrays are always read.
enum class FbxArrays { Decode, Defer };

// Detects the encoding and parses the whole file. On failure returns false and sets error to a
// sentence saying what is wrong and where; `document` then holds no records.
bool ParseFbxDocument(const std::uint8_t* data, std::size_t size, FbxDocument& document, std::string& error,
                      FbxArrays arrays = FbxArrays::Decode);
bool ParseFbxBinary(const std::uint8_t* data, std::size_t size, FbxDocument& document, std::string& error,
                    FbxArrays arrays = FbxArrays::Decode);
bool ParseFbxAscii(const std::uint8_t* data, std::size_t size, FbxDocument& document, std::string& error);

// Decodes a packed array into `out` (type and elements; no longer packed). Fails with a reason for
// a zlib stream that is broken or does not give exactly the declared bytes.
bool DecodeFbxArray(const FbxValue& packed, FbxValue& out, std::string& error);

// The binary file's first 21 bytes.
constexpr std::string_view kFbxBinaryMagic{"Kaydara FBX Binary  \0", 21};

// A file's bytes and the document parsed from them: packed arrays point into `bytes`.
struct FbxSourceFile {
    std::vector<std::uint8_t> bytes;
    FbxDocument document;
};

// Bytes produced by array decoding in this process so far (inflated data and decoded elements):
// the reader's own account of what decoding cost.
std::uint64_t FbxBytesDecoded();
