// D3DX math against values worked by hand.
#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/d3dx9/d3dx9.h"

namespace {

// Units in the last place of the values a result is computed from: a result expected to be 0 is
// judged by the size of what was summed to it, not by its own (which would allow nothing).
::testing::AssertionResult WithinUlps(float expected, float actual, float ulps, float scale) {
    const float magnitude = std::max(std::fabs(expected), scale);
    const float ulp = std::nextafter(magnitude, INFINITY) - magnitude;
    const float off = std::fabs(expected - actual) / ulp;
    if (off <= ulps) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is " << off << " ulps of " << magnitude
                                         << " from " << expected << " (at most " << ulps << ")";
}

// The caller's line in every failure, from the macros below.
void ExpectVec3Ulps(const char* file, int line, const D3DXVECTOR3& expected,
                    const D3DXVECTOR3& actual, float ulps, float scale, const char* label) {
    const ::testing::ScopedTrace trace(file, line, label);
    EXPECT_TRUE(WithinUlps(expected.x, actual.x, ulps, scale)) << "x";
    EXPECT_TRUE(WithinUlps(expected.y, actual.y, ulps, scale)) << "y";
    EXPECT_TRUE(WithinUlps(expected.z, actual.z, ulps, scale)) << "z";
}

void ExpectMatrixUlps(const char* file, int line, const D3DXMATRIX& expected,
                      const D3DXMATRIX& actual, float ulps, float scale) {
    const ::testing::ScopedTrace trace(file, line, "matrix");
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_TRUE(WithinUlps(expected.m[i][j], actual.m[i][j], ulps, scale))
                << "element " << i << j;
        }
    }
}

// Variadic, because braced vectors hold commas: (expected, actual, ulps, scale[, label]).
#define EXPECT_ULPS(...) EXPECT_TRUE(WithinUlps(__VA_ARGS__))
#define EXPECT_VEC3_ULPS(...) ExpectVec3Ulps(__FILE__, __LINE__, __VA_ARGS__)
#define EXPECT_MATRIX_ULPS(...) ExpectMatrixUlps(__FILE__, __LINE__, __VA_ARGS__)

D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

TEST(MatrixRotationAxis, AboutTheDiagonalByAThirdTurnCyclesTheAxes) {
    // The axis is given unnormalised: the function must normalise it.
    const D3DXVECTOR3 axis(2, 2, 2);
    D3DXMATRIX m;
    D3DXMatrixRotationAxis(&m, &axis, 2.0943951f);  // 2 pi / 3
    EXPECT_VEC3_ULPS({0, 1, 0}, Transform({1, 0, 0}, m), 8, 1, "x -> y");
    EXPECT_VEC3_ULPS({0, 0, 1}, Transform({0, 1, 0}, m), 8, 1, "y -> z");
    EXPECT_VEC3_ULPS({1, 0, 0}, Transform({0, 0, 1}, m), 8, 1, "z -> x");
    EXPECT_EQ(0.0f, m._14);
    EXPECT_EQ(0.0f, m._41);
    EXPECT_EQ(1.0f, m._44);
}

TEST(MatrixRotationAxis, IsLeftHanded) {
    struct Case {
        const char* label;
        D3DXVECTOR3 axis;
        D3DXVECTOR3 from, to;
    } cases[] = {
        {"x: +y towards +z", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"y: +z towards +x", {0, 5, 0}, {0, 0, 1}, {1, 0, 0}},
        {"z: +x towards +y", {0, 0, 0.5f}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        D3DXMATRIX m;
        D3DXMatrixRotationAxis(&m, &c.axis, 1.5707964f);
        EXPECT_VEC3_ULPS(c.to, Transform(c.from, m), 8, 1, c.label);
    }
}

TEST(MatrixRotationAxis, KeepsTheAxisAndLengths) {
    const D3DXVECTOR3 axis(0, 3, 4);
    D3DXMATRIX m;
    D3DXMatrixRotationAxis(&m, &axis, 0.7f);
    EXPECT_VEC3_ULPS(axis, Transform(axis, m), 8, 5, "axis fixed");
    const D3DXVECTOR3 v(1, 2, -3);
    const D3DXVECTOR3 turned = Transform(v, m);
    EXPECT_ULPS(D3DXVec3Length(&v), D3DXVec3Length(&turned), 8, 0);
    EXPECT_ULPS(D3DXVec3Dot(&v, &axis), D3DXVec3Dot(&turned, &axis), 8, 15);
}

TEST(MatrixPerspectiveFovLH, MapsNearAndFarToDepthZeroAndOne) {
    D3DXMATRIX m;
    D3DXMatrixPerspectiveFovLH(&m, 1.57f, 1.3333334f, 1.0f, 10000.0f);
    const float yScale = 1.0f / std::tan(0.785f);
    EXPECT_FLOAT_EQ(yScale, m._22);
    EXPECT_FLOAT_EQ(yScale / 1.3333334f, m._11);
    EXPECT_EQ(1.0f, m._34);
    EXPECT_EQ(0.0f, m._44);

    EXPECT_ULPS(0.0f, Transform({0, 0, 1}, m).z, 8, 1);
    EXPECT_ULPS(1.0f, Transform({0, 0, 10000}, m).z, 8, 1);
    // A point on the edge of the field of view lands on the edge of the screen.
    const float edge = std::tan(0.785f) * 50.0f;
    EXPECT_VEC3_ULPS({0, 1, Transform({0, 0, 50}, m).z}, Transform({0, edge, 50}, m), 8, 1, "top");
    EXPECT_VEC3_ULPS({1, 0, Transform({0, 0, 50}, m).z}, Transform({edge * 1.3333334f, 0, 50}, m),
                     8, 1, "right");
}

TEST(MatrixOrthoOffCenterLH, MapsPixelRectangleToClipSpace) {
    D3DXMATRIX m;
    D3DXMatrixOrthoOffCenterLH(&m, 0, 800, 600, 0, 0, 1);
    EXPECT_VEC3_ULPS({-1, 1, 0}, Transform({0, 0, 0}, m), 0, 1, "top left, near");
    EXPECT_VEC3_ULPS({1, -1, 1}, Transform({800, 600, 1}, m), 0, 1, "bottom right, far");
    EXPECT_VEC3_ULPS({0, 0, 0.5f}, Transform({400, 300, 0.5f}, m), 0, 1, "centre");
}

TEST(MatrixMultiply, ScalesFirstThenTranslates) {
    D3DXMATRIX scaling, translation, world;
    D3DXMatrixScaling(&scaling, 2, 2, 2);
    D3DXMatrixTranslation(&translation, 5, 0, 7);
    D3DXMatrixMultiply(&world, &scaling, &translation);
    EXPECT_VEC3_ULPS({7, 2, 9}, Transform({1, 1, 1}, world), 0, 1, "scaling x translation");
    EXPECT_VEC3_ULPS({7, 2, 9}, Transform({1, 1, 1}, scaling * translation), 0, 1, "operator*");
    EXPECT_VEC3_ULPS({12, 2, 16}, Transform({1, 1, 1}, translation * scaling), 0, 1,
                     "reverse order");

    // The output may be one of the inputs.
    D3DXMatrixMultiply(&scaling, &scaling, &translation);
    EXPECT_MATRIX_ULPS(world, scaling, 0, 1);
}

TEST(MatrixInverse, UndoesATransformAndRefusesASingularOne) {
    const D3DXVECTOR3 axis(1, 2, 3);
    D3DXMATRIX rotation, translation, scaling, m, inverse, product;
    D3DXMatrixRotationAxis(&rotation, &axis, 0.3f);
    D3DXMatrixTranslation(&translation, 10, -20, 30);
    D3DXMatrixScaling(&scaling, 2, 4, 0.5f);
    m = scaling * rotation * translation;
    float det = 0;
    ASSERT_NE(nullptr, D3DXMatrixInverse(&inverse, &det, &m));
    EXPECT_ULPS(4.0f, det, 8, 0);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixMultiply(&product, &m, &inverse);
    EXPECT_MATRIX_ULPS(identity, product, 8, 40);

    D3DXMATRIX flat;
    D3DXMatrixScaling(&flat, 1, 0, 1);
    D3DXMATRIX untouched;
    D3DXMatrixTranslation(&untouched, 1, 2, 3);
    const D3DXMATRIX before = untouched;
    EXPECT_EQ(nullptr, D3DXMatrixInverse(&untouched, &det, &flat));
    EXPECT_EQ(0.0f, det);
    EXPECT_MATRIX_ULPS(before, untouched, 0, 1);
}

TEST(MatrixTranspose, SwapsRowsAndColumnsInPlace) {
    D3DXMATRIX m;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) m.m[i][j] = static_cast<float>(i * 4 + j);
    }
    D3DXMatrixTranspose(&m, &m);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) EXPECT_EQ(static_cast<float>(j * 4 + i), m.m[i][j]);
    }
}

TEST(Vec3Transform, CoordDividesByWAndNormalIgnoresTranslation) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 1, 2, 3);
    m._44 = 2;
    EXPECT_VEC3_ULPS({1.5f, 2, 2.5f}, Transform({2, 2, 2}, m), 0, 1, "coord / w");

    D3DXVECTOR3 normal(2, 2, 2);
    D3DXVec3TransformNormal(&normal, &normal, &m);
    EXPECT_VEC3_ULPS({2, 2, 2}, normal, 0, 1, "normal");
}

TEST(Vec3, NormalizeCrossDotLength) {
    D3DXVECTOR3 v(3, 4, 0);
    EXPECT_EQ(5.0f, D3DXVec3Length(&v));
    D3DXVec3Normalize(&v, &v);
    EXPECT_VEC3_ULPS({0.6f, 0.8f, 0}, v, 0, 1, "normalize in place");

    const D3DXVECTOR3 zero;
    D3DXVECTOR3 out(9, 9, 9);
    D3DXVec3Normalize(&out, &zero);
    EXPECT_VEC3_ULPS({0, 0, 0}, out, 0, 1, "zero stays zero");

    D3DXVECTOR3 x(1, 0, 0);
    const D3DXVECTOR3 y(0, 1, 0);
    D3DXVec3Cross(&x, &x, &y);
    EXPECT_VEC3_ULPS({0, 0, 1}, x, 0, 1, "x cross y, in place");
    const D3DXVECTOR3 a(1, 2, 3), b(4, 5, 6);
    D3DXVec3Cross(&out, &a, &b);
    EXPECT_VEC3_ULPS({-3, 6, -3}, out, 0, 1, "a cross b");
    EXPECT_EQ(32.0f, D3DXVec3Dot(&a, &b));
}

TEST(D3DXColor, PacksEachChannelWithClampAndRounding) {
    struct Case {
        float v;
        DWORD expected;
    } cases[] = {
        {1.0f, 255},
        {1.5f, 255},
        {0.999f, 255},
        {0.998f, 254},
        {0.5f, 128},
        {0.002f, 1},
        {0.001f, 0},
        {0.0f, 0},
        {-0.0f, 0},
        {-3.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, static_cast<D3DCOLOR>(D3DXCOLOR(c.v, 0, 0, 0)) >> 16) << c.v;
        EXPECT_EQ(c.expected, static_cast<D3DCOLOR>(D3DXCOLOR(0, 0, 0, c.v)) >> 24) << c.v;
    }
    EXPECT_EQ(0xFFFFFFFFu, static_cast<D3DCOLOR>(D3DXCOLOR(1, 1, 1, 1)));
    EXPECT_EQ(0xCC336699u, static_cast<D3DCOLOR>(D3DXCOLOR(0.2f, 0.4f, 0.6f, 0.8f)));
}

TEST(D3DXColor, UnpacksToValuesThatPackBack) {
    for (DWORD k = 0; k < 256; ++k) {
        const D3DCOLOR argb = (k << 24) | ((255 - k) << 16) | (k << 8) | ((k * 7) & 0xFF);
        const D3DXCOLOR c(argb);
        EXPECT_EQ(static_cast<float>(k) / 255.0f, c.a);
        EXPECT_EQ(argb, static_cast<D3DCOLOR>(c)) << k;
    }
}

}  // namespace
