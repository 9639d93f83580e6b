// D3DX math against values worked by hand.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/d3dx9/d3dx9.h"

namespace {

constexpr float kTolerance = 1e-6f;

D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

void ExpectNear(const D3DXVECTOR3& expected, const D3DXVECTOR3& actual, float tolerance,
                const char* label) {
    EXPECT_NEAR(expected.x, actual.x, tolerance) << label;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << label;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << label;
}

void ExpectMatrixNear(const D3DXMATRIX& expected, const D3DXMATRIX& actual, float tolerance) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(expected.m[i][j], actual.m[i][j], tolerance) << "element " << i << j;
        }
    }
}

TEST(MatrixRotationAxis, AboutTheDiagonalByAThirdTurnCyclesTheAxes) {
    // The axis is given unnormalised: the function must normalise it.
    const D3DXVECTOR3 axis(2, 2, 2);
    D3DXMATRIX m;
    D3DXMatrixRotationAxis(&m, &axis, 2.0943951f);  // 2 pi / 3
    ExpectNear({0, 1, 0}, Transform({1, 0, 0}, m), kTolerance, "x -> y");
    ExpectNear({0, 0, 1}, Transform({0, 1, 0}, m), kTolerance, "y -> z");
    ExpectNear({1, 0, 0}, Transform({0, 0, 1}, m), kTolerance, "z -> x");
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
        ExpectNear(c.to, Transform(c.from, m), kTolerance, c.label);
    }
}

TEST(MatrixRotationAxis, KeepsTheAxisAndLengths) {
    const D3DXVECTOR3 axis(0, 3, 4);
    D3DXMATRIX m;
    D3DXMatrixRotationAxis(&m, &axis, 0.7f);
    ExpectNear(axis, Transform(axis, m), 1e-5f, "axis fixed");
    const D3DXVECTOR3 v(1, 2, -3);
    const D3DXVECTOR3 turned = Transform(v, m);
    EXPECT_NEAR(D3DXVec3Length(&v), D3DXVec3Length(&turned), 1e-5f);
    EXPECT_NEAR(D3DXVec3Dot(&v, &axis), D3DXVec3Dot(&turned, &axis), 1e-5f);
}

TEST(MatrixPerspectiveFovLH, MapsNearAndFarToDepthZeroAndOne) {
    D3DXMATRIX m;
    D3DXMatrixPerspectiveFovLH(&m, 1.57f, 1.3333334f, 1.0f, 10000.0f);
    const float yScale = 1.0f / std::tan(0.785f);
    EXPECT_FLOAT_EQ(yScale, m._22);
    EXPECT_FLOAT_EQ(yScale / 1.3333334f, m._11);
    EXPECT_EQ(1.0f, m._34);
    EXPECT_EQ(0.0f, m._44);

    EXPECT_NEAR(0.0f, Transform({0, 0, 1}, m).z, kTolerance);
    EXPECT_NEAR(1.0f, Transform({0, 0, 10000}, m).z, kTolerance);
    // A point on the edge of the field of view lands on the edge of the screen.
    const float edge = std::tan(0.785f) * 50.0f;
    ExpectNear({0, 1, Transform({0, 0, 50}, m).z}, Transform({0, edge, 50}, m), 1e-5f, "top");
    ExpectNear({1, 0, Transform({0, 0, 50}, m).z}, Transform({edge * 1.3333334f, 0, 50}, m), 1e-5f,
               "right");
}

TEST(MatrixOrthoOffCenterLH, MapsPixelRectangleToClipSpace) {
    D3DXMATRIX m;
    D3DXMatrixOrthoOffCenterLH(&m, 0, 800, 600, 0, 0, 1);
    ExpectNear({-1, 1, 0}, Transform({0, 0, 0}, m), kTolerance, "top left, near");
    ExpectNear({1, -1, 1}, Transform({800, 600, 1}, m), kTolerance, "bottom right, far");
    ExpectNear({0, 0, 0.5f}, Transform({400, 300, 0.5f}, m), kTolerance, "centre");
}

TEST(MatrixMultiply, ScalesFirstThenTranslates) {
    D3DXMATRIX scaling, translation, world;
    D3DXMatrixScaling(&scaling, 2, 2, 2);
    D3DXMatrixTranslation(&translation, 5, 0, 7);
    D3DXMatrixMultiply(&world, &scaling, &translation);
    ExpectNear({7, 2, 9}, Transform({1, 1, 1}, world), 0, "scaling x translation");
    ExpectNear({7, 2, 9}, Transform({1, 1, 1}, scaling * translation), 0, "operator*");
    ExpectNear({12, 2, 16}, Transform({1, 1, 1}, translation * scaling), 0, "reverse order");

    // The output may be one of the inputs.
    D3DXMatrixMultiply(&scaling, &scaling, &translation);
    ExpectMatrixNear(world, scaling, 0);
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
    EXPECT_NEAR(4.0f, det, 1e-5f);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixMultiply(&product, &m, &inverse);
    ExpectMatrixNear(identity, product, 1e-5f);

    D3DXMATRIX flat;
    D3DXMatrixScaling(&flat, 1, 0, 1);
    D3DXMATRIX untouched;
    D3DXMatrixTranslation(&untouched, 1, 2, 3);
    const D3DXMATRIX before = untouched;
    EXPECT_EQ(nullptr, D3DXMatrixInverse(&untouched, &det, &flat));
    EXPECT_EQ(0.0f, det);
    ExpectMatrixNear(before, untouched, 0);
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
    ExpectNear({1.5f, 2, 2.5f}, Transform({2, 2, 2}, m), 0, "coord / w");

    D3DXVECTOR3 normal(2, 2, 2);
    D3DXVec3TransformNormal(&normal, &normal, &m);
    ExpectNear({2, 2, 2}, normal, 0, "normal");
}

TEST(Vec3, NormalizeCrossDotLength) {
    D3DXVECTOR3 v(3, 4, 0);
    EXPECT_EQ(5.0f, D3DXVec3Length(&v));
    D3DXVec3Normalize(&v, &v);
    ExpectNear({0.6f, 0.8f, 0}, v, 0, "normalize in place");

    const D3DXVECTOR3 zero;
    D3DXVECTOR3 out(9, 9, 9);
    D3DXVec3Normalize(&out, &zero);
    ExpectNear({0, 0, 0}, out, 0, "zero stays zero");

    D3DXVECTOR3 x(1, 0, 0);
    const D3DXVECTOR3 y(0, 1, 0);
    D3DXVec3Cross(&x, &x, &y);
    ExpectNear({0, 0, 1}, x, 0, "x cross y, in place");
    const D3DXVECTOR3 a(1, 2, 3), b(4, 5, 6);
    D3DXVec3Cross(&out, &a, &b);
    ExpectNear({-3, 6, -3}, out, 0, "a cross b");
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
