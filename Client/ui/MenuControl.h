#pragma once

#include <cstddef>
#include <cstdint>

// One control of a window: a rectangle cut out of one of the window's
// textures and placed on the screen. A ".menu" file stores each control as
// exactly this 128-byte image; the window keeps it as read and then writes
// the layout, state and computed fields in place.
#pragma pack(push, 1)
struct MenuControl {
    int32_t m_nReserved0 = 0;
    int32_t m_nTexture = 0; // texture index 0 or 1
    int32_t m_nReserved8 = 0;
    int32_t m_nReserved12 = 0;
    int32_t m_rcSource[4] = {0, 0, 64, 64}; // left, top, right, bottom in the texture
    float m_fScaleX = 0.0f;
    float m_fScaleY = 0.0f;
    float m_fX = 10.0f; // in the file relative to the window base point; then the screen x
    float m_fY = 10.0f;
    int32_t m_rcScreen[4] = {}; // computed by CalcControlRect
    int32_t m_nExtent = 0;      // width + height of m_rcScreen
    int32_t m_nReserved68[8] = {0, 0, 0, 0, -1, 0, 0, 0};
    int32_t m_bButton = 0;       // three rows: normal, hover, pressed
    int32_t m_nPressed = 0;      // pressed or selected
    int32_t m_bPush = 0;         // a press sets m_nPressed
    int32_t m_bLayoutHidden = 0; // not used at this screen size
    int32_t m_bGauge = 0;        // the horizontal scale is computed when drawn
    int32_t m_bHidden = 0;       // hidden at run time
    int32_t m_bToggle = 0;       // a press flips m_nPressed

    // Neither hidden nor unused at this size: drawn and hit.
    bool IsVisible() const { return m_bHidden == 0 && m_bLayoutHidden == 0; }
};
#pragma pack(pop)
static_assert(sizeof(MenuControl) == 128);
static_assert(offsetof(MenuControl, m_nTexture) == 4);
static_assert(offsetof(MenuControl, m_rcSource) == 16);
static_assert(offsetof(MenuControl, m_fScaleX) == 32);
static_assert(offsetof(MenuControl, m_fX) == 40);
static_assert(offsetof(MenuControl, m_rcScreen) == 48);
static_assert(offsetof(MenuControl, m_nExtent) == 64);
static_assert(offsetof(MenuControl, m_nReserved68) + 16 == 84);
static_assert(offsetof(MenuControl, m_bButton) == 100);
static_assert(offsetof(MenuControl, m_bGauge) == 116);
static_assert(offsetof(MenuControl, m_bToggle) == 124);
