#pragma once

// The draw path of a ".fnx_obj" model whose meshes and textures are the
// effect manager's records: the clock step of one instance, the key
// animation of its effect meshes and the draw of all its meshes.
#include "world/MapObject.h"

// The instance's clock step: key fraction, texture cycles, keys (wrapping to
// 0 after the last one) and the repeating sound.
void AdvancePart(const CMapObject& object, CMapObjectPart& part);

// The world matrix of mesh nMesh from its own keys (key type 1: rotation and
// position, 3: also a scale) under the instance's base matrix; sets it as the
// world transform. A mesh without the keys of the current and next key uses
// the base matrix.
void AnimateEffectMesh(const CMapObject& object, CMapObjectPart& part, int nMesh);

// Draws the instance with the effect manager's meshes and textures at
// alpha fAlpha (alpha test, source-alpha blending, the clock step). A mesh
// whose mesh or texture number is outside 0..127 or not loaded is skipped.
void DrawEffectPart(const CMapObject& object, CMapObjectPart& part, float fAlpha);
