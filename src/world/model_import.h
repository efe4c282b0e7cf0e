// FBX model import: the model-import start-up stage and LoadModel, which turns the first mesh
// directly under a file's root into a Mesh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/fbx/fbx_sdk.h"
#include "world/mesh.h"

// Created by the stage; the importer is destroyed by the shutdown sequence, the manager never.
extern FbxManager* fbxManager;
extern FbxImporter* fbxImporter;

// The model pass draws a mesh in one call through buffers sized to it. Past these sizes (28 MB of
// vertices, 4 MB of indices) a file is taken for broken rather than a character, and LoadModel
// refuses it.
constexpr std::size_t kMaxModelPositions = 1'000'000;
constexpr std::size_t kMaxModelIndices = 1'000'000;

// The model-import stage: manager, IO settings "IOSRoot", importer. Always 0.
std::int32_t InitializeModelImport();
// Fills the mesh from ./Models/<fileName>; on any failure the mesh is left as it was.
void LoadModel(Mesh& mesh, const std::string& fileName);
// True when the importer opened the file (the import's own result is not looked at).
bool ImportScene(FbxManager* manager, FbxImporter* importer, FbxScene* scene, const std::string& fileName);
// The mesh attributes of the root node's direct children, in child order.
std::vector<FbxMesh*> CollectMeshes(FbxScene* scene);
// Per-control-point positions, normals and texture coordinates and clockwise triangle indices;
// nothing when a corner's control point lies outside the polygon-vertex count.
std::optional<Mesh> ExtractMesh(FbxMesh* mesh);
// "./Models/" followed by the file name.
std::string ModelPath(const std::string& fileName);
