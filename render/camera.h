// The overhead camera: an orthonormal left-handed frame and an eye point that give the view.
#pragma once

#include "platform/d3dx9/d3dx9.h"

// The one tilt the game gives its camera, in radians: a little short of a right angle, so the
// view looks down just off the vertical, leaning towards +z.
constexpr float kOverheadPitch = 1.5f;

class Camera {
  public:
    // right (1, 0, 0), up (0, 1, 0), look (0, 0, 1), eye at the origin: the identity view.
    Camera();

    // Turns up and look about right by angle radians (positive tilts look from +z towards -y).
    void Pitch(float angle);
    // Moves the eye point; the axes stay.
    void SetPosition(const D3DXVECTOR3& eye);
    // Re-orthonormalises the axes (and keeps them), writes the view matrix into view, returns it.
    D3DXMATRIX* GetViewMatrix(D3DXMATRIX* view);

    D3DXVECTOR3 right;
    D3DXVECTOR3 up;
    D3DXVECTOR3 look;
    D3DXVECTOR3 position;
};
