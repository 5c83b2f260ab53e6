#pragma once

#include "platform/MathTypes.h"

#include <cstddef>
#include <cstdint>

// The hovering companion of a uniting character (208 bytes): it settles
// beside its partner, follows it or circles round it. The translation of
// matWorld is where the character is drawn.
struct CharUniteEffect {
    uint8_t state = 0; // 0 settle, 1 follow, 2 circle
    uint8_t side = 1;  // 1: the partner's left (-4 in its local x), 0: right
    uint8_t reserved[2] = {};
    plat::Vec3 anchor = {0.0f, 0.0f, 0.0f}; // the point beside the partner
    int32_t circleDir = 1;                  // 0 or 1
    float speed = 0.2f;
    float amplitude = 0.0f;
    plat::Vec3 anchor2 = {0.0f, 0.0f, 0.0f};
    plat::Vec3 current = {0.0f, 0.0f, 0.0f};
    plat::Vec3 toAnchor = {0.0f, 0.0f, 0.0f};
    float toAnchorLength = 0.0f;
    plat::Vec3 workPoint = {0.0f, 0.0f, 0.0f};
    plat::Vec3 workVector = {0.0f, 0.0f, 0.0f};
    float workLength = 0.0f;
    float phase = 0.0f; // ms
    float bob = 0.0f;
    plat::Vec3 drawPos = {0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    plat::Vec3 unitDir = {0.0f, 0.0f, 0.0f};
    plat::Vec3 velocity = {0.0f, 0.0f, 0.0f};
    plat::Matrix4 matWorld = plat::Matrix4::Identity();
};
static_assert(sizeof(CharUniteEffect) == 208);
static_assert(offsetof(CharUniteEffect, anchor) == 4);
static_assert(offsetof(CharUniteEffect, current) == 40);
static_assert(offsetof(CharUniteEffect, phase) == 96);
static_assert(offsetof(CharUniteEffect, velocity) == 132);
static_assert(offsetof(CharUniteEffect, matWorld) == 144);
