// The six draw primitives and the mesh arrays. None binds a program or a depth state: the pass
// has done that. 2D positions are overlay coordinates with y downwards from the screen centre.
#pragma once

#include <cstdint>

#include "graphics/shaders.h"
#include "graphics/vertex.h"
#include "platform/d3d11.h"
#include "world/mesh.h"

void DrawLine(ID3D11DeviceContext* context, ShaderProgram* program, ID3D11Buffer* indices, ID3D11Buffer* constants,
              float x1, float y1, float x2, float y2, float thickness, Float4 startColor, Float4 endColor,
              Float4 constantColor);
void DrawRect(ID3D11DeviceContext* context, ShaderProgram* program, ID3D11Buffer* indices, ID3D11Buffer* constants,
              float x, float y, float width, float height, Float4 vertexColor, Float4 constantColor);
void DrawRectOutline(ID3D11DeviceContext* context, ShaderProgram* program, ID3D11Buffer* indices,
                     ID3D11Buffer* constants, float x, float y, float width, float height, float thickness,
                     Float4 lineColor, Float4 constantColor);
void DrawEllipse(ID3D11DeviceContext* context, ShaderProgram* program, ID3D11Buffer* indices, ID3D11Buffer* constants,
                 float x, float y, float radiusX, float radiusY, Float4 vertexColor, Float4 constantColor);
// 3D, with objectWorld, sceneView and sceneProjection, into currentProgram.
void DrawBox(Float3 halfExtents, Float4 vertexColor, Float4 constantColor);
// Through the mesh's own buffers (made here when the load did not make them); the program's vertex
// buffer and the shared index buffer are bound again afterwards.
void DrawMesh(Mesh& mesh, Float4 constantColor);
// Builds the cached arrays and makes the mesh's own immutable buffers from them. False without a
// device (nothing made) or after a reported failure (the mesh is then not drawn until rebuilt).
bool CreateMeshBuffers(Mesh& mesh);

// The mesh's cached GPU arrays, built on first use (vertices white). Releasing them also releases
// the mesh's buffers.
std::uint32_t* BuildMeshIndices(Mesh& mesh);
Vertex* BuildMeshVertices(Mesh& mesh);
void ReleaseMeshArrays(Mesh& mesh);
