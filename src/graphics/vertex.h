// Small value types shared by the renderer and the world.
#pragma once

struct Float2 {
    float x, y;
};

struct Float3 {
    float x, y, z;
};

struct Float4 {
    float x, y, z, w;
};

// The single vertex layout: "POSITION" (float3) then "COLOR" (float4), tightly packed.
struct Vertex {
    Float3 position;
    Float4 color;
};
static_assert(sizeof(Vertex) == 28, "Vertex must stay 28 bytes");
