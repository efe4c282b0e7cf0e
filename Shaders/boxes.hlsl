// Many boxes in one draw: every vertex carries its box's world matrix (rows), so each box is placed
// exactly as the scene program places a box whose world is in the constant buffer.
cbuffer ConstantBuffer : register(b0)
{
    matrix World; // not read: each vertex brings its own
    matrix View;
    matrix Projection;
    float4 Color;
};

struct VertexInput
{
    float3 position : POSITION;
    float4 color : COLOR;
    float4 world0 : WORLD0;
    float4 world1 : WORLD1;
    float4 world2 : WORLD2;
    float4 world3 : WORLD3;
};

struct PixelInput
{
    float4 position : SV_POSITION;
    float4 color : COLOR;
};

PixelInput VShader(VertexInput input)
{
    PixelInput output;
    float4x4 world = float4x4(input.world0, input.world1, input.world2, input.world3);
    float4 p = float4(input.position, 1.0f);
    p = mul(p, world);
    p = mul(p, View);
    output.position = mul(p, Projection);
    output.color = input.color * Color;
    return output;
}

float4 PShader(PixelInput input) : SV_TARGET
{
    return input.color;
}
