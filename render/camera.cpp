#include "render/camera.h"

Camera::Camera() : right(1, 0, 0), up(0, 1, 0), look(0, 0, 1), position(0, 0, 0) {}

void Camera::Pitch(float angle) {
    D3DXMATRIX rotation;
    D3DXMatrixRotationAxis(&rotation, &right, angle);
    D3DXVec3TransformCoord(&up, &up, &rotation);
    D3DXVec3TransformCoord(&look, &look, &rotation);
}

void Camera::SetPosition(const D3DXVECTOR3& eye) {
    position = eye;
}

D3DXMATRIX* Camera::GetViewMatrix(D3DXMATRIX* view) {
    // Rounding drifts the axes apart over time; rebuild the frame from look each call.
    D3DXVec3Normalize(&look, &look);
    D3DXVec3Cross(&up, &look, &right);
    D3DXVec3Normalize(&up, &up);
    D3DXVec3Cross(&right, &up, &look);
    D3DXVec3Normalize(&right, &right);

    D3DXMATRIX& m = *view;
    m._11 = right.x;
    m._12 = up.x;
    m._13 = look.x;
    m._14 = 0;
    m._21 = right.y;
    m._22 = up.y;
    m._23 = look.y;
    m._24 = 0;
    m._31 = right.z;
    m._32 = up.z;
    m._33 = look.z;
    m._34 = 0;
    m._41 = -D3DXVec3Dot(&position, &right);
    m._42 = -D3DXVec3Dot(&position, &up);
    m._43 = -D3DXVec3Dot(&position, &look);
    m._44 = 1;
    return view;
}
