// The overhead camera's frame and view matrix.
#include <cmath>

#include <gtest/gtest.h>

#include "render/camera.h"

namespace {

void ExpectRow(const D3DXMATRIX& m, int row, float a, float b, float c, float d, float tolerance) {
    EXPECT_NEAR(a, m.m[row][0], tolerance) << "row " << row + 1;
    EXPECT_NEAR(b, m.m[row][1], tolerance) << "row " << row + 1;
    EXPECT_NEAR(c, m.m[row][2], tolerance) << "row " << row + 1;
    EXPECT_NEAR(d, m.m[row][3], tolerance) << "row " << row + 1;
}

// The camera as the program sets it up: tilted once by 1.5 radians.
Camera TiltedCamera() {
    Camera camera;
    camera.Pitch(1.5f);
    return camera;
}

TEST(Camera, StartsAtTheIdentityView) {
    Camera camera;
    D3DXMATRIX view;
    view._11 = 42;  // must be overwritten
    EXPECT_EQ(&view, camera.GetViewMatrix(&view));
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) EXPECT_EQ(i == j ? 1.0f : 0.0f, view.m[i][j]) << i << j;
    }
}

TEST(Camera, PitchTurnsUpAndLookAboutRight) {
    Camera camera = TiltedCamera();
    EXPECT_EQ(D3DXVECTOR3(1, 0, 0), camera.right);
    EXPECT_NEAR(0.0f, camera.up.x, 1e-7f);
    EXPECT_NEAR(0.0707372f, camera.up.y, 1e-7f);
    EXPECT_NEAR(0.9974950f, camera.up.z, 1e-7f);
    EXPECT_NEAR(0.0f, camera.look.x, 1e-7f);
    EXPECT_NEAR(-0.9974950f, camera.look.y, 1e-7f);
    EXPECT_NEAR(0.0707372f, camera.look.z, 1e-7f);
}

TEST(Camera, ViewAfterTiltAndMove) {
    Camera camera = TiltedCamera();
    camera.SetPosition(D3DXVECTOR3(123, 150, 451));
    EXPECT_NEAR(0.0707372f, camera.up.y, 1e-7f) << "SetPosition must not touch the axes";
    D3DXMATRIX view;
    camera.GetViewMatrix(&view);
    ExpectRow(view, 0, 1, 0, 0, 0, 1e-7f);
    ExpectRow(view, 1, 0, 0.0707372f, -0.9974950f, 0, 1e-7f);
    ExpectRow(view, 2, 0, 0.9974950f, 0.0707372f, 0, 1e-7f);
    ExpectRow(view, 3, -123, -460.4808f, 117.7218f, 1, 1e-4f);
}

TEST(Camera, RepeatedViewsAreStable) {
    Camera camera = TiltedCamera();
    camera.SetPosition(D3DXVECTOR3(400, 150, 395));
    D3DXMATRIX first, view;
    camera.GetViewMatrix(&first);
    const Camera settled = camera;
    for (int i = 0; i < 1000; ++i) camera.GetViewMatrix(&view);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(first.m[i][j], view.m[i][j], 1e-6f) << i << j;
    }
    EXPECT_NEAR(settled.up.y, camera.up.y, 1e-7f);
    EXPECT_NEAR(settled.look.z, camera.look.z, 1e-7f);
    EXPECT_NEAR(1.0f, D3DXVec3Length(&camera.right), 1e-6f);
}

TEST(Camera, CentreRayMeetsTheGroundJustAheadOfTheBird) {
    // The frame puts the eye 150 above the bird and 5 behind it.
    const float x = 400, y = 400;
    Camera camera = TiltedCamera();
    camera.SetPosition(D3DXVECTOR3(x, 150, y - 5));
    D3DXMATRIX view;
    camera.GetViewMatrix(&view);
    // The screen centre looks along the view's z axis: the third column.
    const D3DXVECTOR3 look(view._13, view._23, view._33);
    ASSERT_LT(look.y, 0.0f);
    const float t = -150.0f / look.y;
    const D3DXVECTOR3 ground = camera.position + look * t;
    EXPECT_NEAR(x, ground.x, 1e-3f);
    EXPECT_NEAR(y + 5.64f, ground.z, 0.01f);
}

}  // namespace
