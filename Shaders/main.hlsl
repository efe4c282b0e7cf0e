// General program, kept loaded for later use: vertex colour only, the constant colour is ignored.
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
    output.position = mul(mul(mul(float4(input.position, 1.0f), World), View), Projection);
    output.color = input.color;
    return output;
}

float4 PShader(PixelInput input) : SV_TARGET
{
    return input.color;
}
