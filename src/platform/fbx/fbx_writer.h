// Writes FBX 7.x files from a record tree: the generator of Models/chara.fbx, the benchmark and
// the tests' malformed-file cases use it. The game itself never writes FBX.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fbx/fbx_document.h"

struct FbxWriteOptions {
    std::uint32_t version = 7400; // 64-bit record fields from 7500
    bool compress = false;        // zlib for every array
};

std::vector<std::uint8_t> WriteFbxBinary(const FbxDocument& document, const FbxWriteOptions& options);
std::string WriteFbxAscii(const FbxDocument& document);

// One mesh model of a generated scene. Normals (x, y, z per polygon vertex, Direct) and UVs
// (u, v pairs with one index per polygon vertex, IndexToDirect) are written when not empty.
struct FbxMeshSpec {
    std::string name;
    std::vector<double> vertices;                 // x, y, z per control point
    std::vector<std::int32_t> polygonVertexIndex; // last corner of each polygon as ~index
    std::vector<double> normals;
    std::vector<double> uvs;
    std::vector<std::int32_t> uvIndex;
};

// The axis system a scene declares in its global settings, as the format counts it: axis 0, 1, 2
// for x, y, z, each with a sign. Front points from the scene toward the viewer; coord completes a
// right-handed set (coord x up = front). The default is Z up, front -Y, coord +X.
struct FbxAxisSystem {
    int upAxis = 2;
    int upSign = 1;
    int frontAxis = 1;
    int frontSign = -1;
    int coordAxis = 0;
    int coordSign = 1;
};

// A complete scene document (header, settings with the axis system, objects, connections) holding
// each mesh as a model directly under the root, in order.
FbxDocument MakeFbxMeshScene(const std::vector<FbxMeshSpec>& meshes, std::uint32_t version, const std::string& creator,
                             const FbxAxisSystem& axes = {});

// zlib's deflate of the bytes (for tests that build broken compressed arrays by hand).
std::vector<std::uint8_t> FbxDeflate(const std::vector<std::uint8_t>& data);

// zlib's deflate of `count` zero bytes, made in pieces (for files that inflate far beyond their size).
std::vector<std::uint8_t> FbxDeflateZeros(std::uint64_t count);
// An array written as the given zlib bytes with the declared length, whatever they inflate to;
// the bytes must outlive the value.
FbxValue FbxPackedArray(char type, std::uint32_t length, const std::vector<std::uint8_t>& zlibBytes);

// Record-building helpers.
FbxValue FbxInt(std::int64_t v, char type = 'L');
FbxValue FbxReal(double v);
FbxValue FbxText(std::string s);
FbxValue FbxReals(std::vector<double> v);
FbxValue FbxInts(std::vector<std::int64_t> v, char type = 'i');
FbxRecord FbxMakeRecord(std::string name, std::vector<FbxValue> values = {}, std::vector<FbxRecord> children = {});
