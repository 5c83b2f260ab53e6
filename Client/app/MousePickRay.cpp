/*
 * Turns a cursor position into a world-space ray by undoing the projection's scale and then the
 * view transform. The mouse entry point only fetches the cursor and hands it to the general one.
 */
#include "app/MousePickRay.h"

#include "app/ClientApp.h"
#include "app/InputManager.h"
#include "platform/MathOps.h"
#include "world/Camera.h"

void GetMousePickRay(plat::Vec3& vStart, plat::Vec3& vDir) {
    int x = 0, y = 0;
    g_Input.GetCursorPos(x, y);
    GetPickRayAt(x, y, vStart, vDir);
}

void GetPickRayAt(int x, int y, plat::Vec3& vStart, plat::Vec3& vDir) {
    const plat::Matrix4& proj = g_Camera.m_matProj;
    plat::Matrix4 inv = plat::Matrix4::Identity();
    if (!plat::Inverse(g_Camera.m_matView, inv))
        inv = plat::Matrix4::Identity();
    const float w = static_cast<float>(g_App.CreationWidth() > 0 ? g_App.CreationWidth() : 1);
    const float h = static_cast<float>(g_App.CreationHeight() > 0 ? g_App.CreationHeight() : 1);
    const float p11 = proj.m[0][0] != 0.0f ? proj.m[0][0] : 1.0f;
    const float p22 = proj.m[1][1] != 0.0f ? proj.m[1][1] : 1.0f;
    // Maps the pixel to -1..1 and divides by the projection scale: with w 800, x 600 gives 0.5 /
    // p11. Screen y grows downwards, hence the minus on vy.
    const float vx = (2.0f * static_cast<float>(x) / w - 1.0f) / p11;
    const float vy = -(2.0f * static_cast<float>(y) / h - 1.0f) / p22;
    vDir.x = vx * inv.m[0][0] + vy * inv.m[1][0] + inv.m[2][0];
    vDir.y = vx * inv.m[0][1] + vy * inv.m[1][1] + inv.m[2][1];
    vDir.z = vx * inv.m[0][2] + vy * inv.m[1][2] + inv.m[2][2];
    vStart = {inv.m[3][0], inv.m[3][1], inv.m[3][2]};
}
