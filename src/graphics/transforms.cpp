/*
 * Builds and combines the matrices that move, turn, view and project points written as rows, so a
 * translation sits in the last row. Each function returns a new value and shares no state, so
 * calls can come in any order. The look-at view is turned into a look-to view, whose axes come
 * from the small vector helpers. TransformPoint leaves w undivided, so after a perspective matrix
 * the caller has to divide by it.
 */
#include "graphics/transforms.h"

#include <cmath>

Matrix IdentityMatrix()
{
    Matrix r{};
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
    return r;
}

// Order matters: scaling by 2 and then moving by 3 takes x = 1 to 5, while the swapped arguments
// give 8.
Matrix MultiplyMatrices(const Matrix& a, const Matrix& b)
{
    Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

Matrix TransposeMatrix(const Matrix& a)
{
    Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = a.m[j][i];
    return r;
}

Matrix TranslationMatrix(float x, float y, float z)
{
    Matrix r = IdentityMatrix();
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Matrix ScalingMatrix(float x, float y, float z)
{
    Matrix r{};
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    r.m[3][3] = 1.0f;
    return r;
}

void SinCos(float angle, float* sine, float* cosine)
{
    *sine = std::sin(angle);
    *cosine = std::cos(angle);
}

Matrix RotationAboutAxis(Float3 axis, float angle)
{
    // The axis may have any length except zero, since it is divided by that length.
    const float len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    const float x = axis.x / len, y = axis.y / len, z = axis.z / len;
    float s, c;
    SinCos(angle, &s, &c);
    const float t = 1.0f - c;
    // Row-vector form: the transpose of the column-vector rotation.
    Matrix r = IdentityMatrix();
    // For the axis (0, 0, 1) these terms reduce to RotationZ: c, s, -s and c in the corner, and t
    // + c = 1 at [2][2].
    r.m[0][0] = t * x * x + c;
    r.m[0][1] = t * x * y + s * z;
    r.m[0][2] = t * x * z - s * y;
    r.m[1][0] = t * x * y - s * z;
    r.m[1][1] = t * y * y + c;
    r.m[1][2] = t * y * z + s * x;
    r.m[2][0] = t * x * z + s * y;
    r.m[2][1] = t * y * z - s * x;
    r.m[2][2] = t * z * z + c;
    return r;
}

// A positive quarter turn takes (1, 0, 0) to (0, 1, 0).
Matrix RotationZ(float angle)
{
    float s, c;
    SinCos(angle, &s, &c);
    Matrix r = IdentityMatrix();
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

namespace {
Float3 Sub(Float3 a, Float3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float Dot(Float3 a, Float3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Float3 Cross(Float3 a, Float3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Float3 Normalize(Float3 a)
{
    const float len = std::sqrt(Dot(a, a));
    // Avoids dividing by zero. In LookToMatrix an up parallel to the direction therefore gives
    // zero x and y axes, not NaN.
    if (len == 0.0f) return {0.0f, 0.0f, 0.0f};
    return {a.x / len, a.y / len, a.z / len};
}
} // namespace

Matrix LookToMatrix(Float3 eye, Float3 direction, Float3 up)
{
    const Float3 z = Normalize(direction);
    const Float3 x = Normalize(Cross(up, z));
    // Needs no normalizing, as z and x are already perpendicular unit vectors.
    const Float3 y = Cross(z, x);
    Matrix r{};
    r.m[0][0] = x.x;
    r.m[0][1] = y.x;
    r.m[0][2] = z.x;
    r.m[0][3] = 0.0f;
    r.m[1][0] = x.y;
    r.m[1][1] = y.y;
    r.m[1][2] = z.y;
    r.m[1][3] = 0.0f;
    r.m[2][0] = x.z;
    r.m[2][1] = y.z;
    r.m[2][2] = z.z;
    r.m[2][3] = 0.0f;
    // Moves the eye to the origin: from (0, 0, -5) looking along +z, the world origin gets a view
    // depth of 5.
    r.m[3][0] = -Dot(x, eye);
    r.m[3][1] = -Dot(y, eye);
    r.m[3][2] = -Dot(z, eye);
    r.m[3][3] = 1.0f;
    return r;
}

Matrix LookAtMatrix(Float3 eye, Float3 target, Float3 up)
{
    return LookToMatrix(eye, Sub(target, eye), up);
}

Matrix PerspectiveMatrix(float fovY, float aspect, float nearZ, float farZ)
{
    float s, c;
    SinCos(0.5f * fovY, &s, &c);
    const float h = c / s;
    const float w = h / aspect;
    const float range = farZ / (farZ - nearZ);
    Matrix r{};
    r.m[0][0] = w;
    r.m[1][1] = h;
    r.m[2][2] = range;
    // Copies the view depth into w, which makes the later division shrink distant things. With
    // planes at 1 and 101, range is 1.01: depth 1 gives 0 / 1 = 0, and depth 101 gives 101 / 101 =
    // 1.
    r.m[2][3] = 1.0f;
    r.m[3][2] = -range * nearZ;
    return r;
}

Matrix OrthographicMatrix(float width, float height, float nearZ, float farZ)
{
    const float range = 1.0f / (farZ - nearZ);
    Matrix r{};
    r.m[0][0] = 2.0f / width;
    r.m[1][1] = 2.0f / height;
    r.m[2][2] = range;
    // w stays 1 here, so depth is linear: with planes at 1 and 11, a depth of 6 gives 0.5.
    r.m[3][2] = -range * nearZ;
    r.m[3][3] = 1.0f;
    return r;
}

Float4 TransformPoint(const Matrix& m, Float3 p)
{
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2],
            p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3]};
}
