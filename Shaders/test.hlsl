// Scene program: the vertex colour tinted by the draw's constant colour.
cbuffer ConstantBuffer : register(b0)
{
    matrix World;
    matrix View;
    matrix Projection;
    float4 Color;
};

struct VertexInput
{
    float3 position : POSITION;
    float4 color : COLOR;
};

struct PixelInput
{
    float4 position : SV_POSITION;
    float4 color : COLOR;
};

PixelInput VShader(VertexInput input)
{
    PixelInput output;
    float4 p = float4(input.position, 1.0f);
    p = mul(p, World);
    p = mul(p, View);
    output.position = mul(p, Projection);
    output.color = input.color * Color;
    return output;
}

float4 PShader(PixelInput input) : SV_TARGET
{
    return input.color;
}
