// 4x4 matrices used with row vectors (p' = p * M; A * B applies A first), left-handed views.
#pragma once

#include "graphics/vertex.h"

struct alignas(16) Matrix {
    float m[4][4];
};

Matrix IdentityMatrix();
Matrix MultiplyMatrices(const Matrix& a, const Matrix& b);
Matrix TransposeMatrix(const Matrix& a);
Matrix TranslationMatrix(float x, float y, float z);
Matrix ScalingMatrix(float x, float y, float z);
Matrix RotationAboutAxis(Float3 axis, float angle);
Matrix RotationZ(float angle);
// Look-at and look-to views, left-handed.
Matrix LookAtMatrix(Float3 eye, Float3 target, Float3 up);
Matrix LookToMatrix(Float3 eye, Float3 direction, Float3 up);
// Left-handed perspective with a vertical field of view in radians; depth 0..1.
Matrix PerspectiveMatrix(float fovY, float aspect, float nearZ, float farZ);
// Left-handed orthographic projection of the given width and height, centred; depth 0..1.
Matrix OrthographicMatrix(float width, float height, float nearZ, float farZ);
// Single-precision sine and cosine.
void SinCos(float angle, float* sine, float* cosine);
// (x, y, z, 1) * m.
Float4 TransformPoint(const Matrix& m, Float3 p);
