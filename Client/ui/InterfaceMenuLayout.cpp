// Where every window stands on every screen size.
#include "ui/InterfaceMenu.h"

#include "app/ClientApp.h"

namespace {

// How a wider screen (1280 x 800 and up) moves a window along one axis:
// by none, half or all of the extra size over 1024 x 768, plus a fixed step.
struct Anchor {
    int8_t nParts; // 0 none, 1 half, 2 all
    int16_t nStep;
};
constexpr Anchor kNone{0, 0}, kHalf{1, 0}, kAll{2, 0};
constexpr Anchor Step(int n) {
    return {0, static_cast<int16_t>(n)};
}

struct WindowPlace {
    int16_t x800, y800;   // base point at 800 x 600
    int16_t x1024, y1024; // base point at 1024 x 768
    Anchor ax, ay;        // the wider sizes
};

constexpr WindowPlace kOrigin{0, 0, 0, 0, kNone, kNone};

// Windows 2, 3, 4, 5 and 15 have rules of their own (ScreenLayout).
constexpr WindowPlace kPlaces[91] = {
    {291, 191, 403, 275, kHalf, kHalf},         // 0 login
    {267, 75, 379, 159, kHalf, kHalf},          // 1 server select
    kOrigin,                                    // 2
    kOrigin,                                    // 3
    kOrigin,                                    // 4
    kOrigin,                                    // 5
    {555, 60, 779, 120, kAll, kAll},            // 6 inventory
    kOrigin,                                    // 7 party list
    {3, 100, 3, 140, kNone, kAll},              // 8 character
    {322, 34, 546, 94, kAll, kAll},             // 9 NPC shop
    {377, 106, 601, 166, kAll, kAll},           // 10 trade
    {324, 216, 436, 300, kHalf, kHalf},         // 11 game menu
    {339, 169, 451, 169, kHalf, kNone},         // 12 message box
    {41, 43, 153, 63, kHalf, kHalf},            // 13 NPC service menu
    {3, 100, 3, 140, kNone, kAll},              // 14 community
    kOrigin,                                    // 15
    {325, 200, 437, 284, kHalf, kHalf},         // 16 invitation
    {3, 100, 3, 140, kNone, kAll},              // 17 skills
    {210, 100, 322, 160, Step(112), Step(60)},  // 18 deletion check
    {3, 100, 3, 140, kNone, kAll},              // 19 quests
    {332, 274, 444, 358, kHalf, kHalf},         // 20 amount
    {290, 109, 514, 169, kAll, kAll},           // 21 warehouse
    kOrigin,                                    // 22 mode window
    kOrigin,                                    // 23 player actions
    {325, 97, 549, 157, kAll, kAll},            // 24 item upgrade
    {336, 167, 336, 167, kNone, kNone},         // 25
    {3, 80, 3, 140, kNone, kAll},               // 26 NPC skill page
    {77, 200, 77, 260, kNone, kAll},            // 27 NPC skill page, second
    {555, 60, 779, 120, kAll, kAll},            // 28 equipment
    {12, 4, 12, 4, kNone, kNone},               // 29 horse list
    {306, 261, 418, 345, kHalf, kHalf},         // 30 text input
    {324, 219, 436, 303, kHalf, kHalf},         // 31 choosing an item
    {324, 320, 436, 404, kHalf, kHalf},         // 32 choosing an item, second
    {317, 257, 413, 317, Step(96), kAll},       // 33 name change
    {762, 514, 986, 682, kAll, kAll},           // 34
    {165, 250, 389, 310, kAll, kAll},           // 35 charm making
    {165, 250, 389, 310, kAll, kAll},           // 36 charm making, second
    {377, 195, 601, 255, kAll, kAll},           // 37 own private shop
    {319, 273, 431, 357, kHalf, kHalf},         // 38 private shop
    {3, 76, 3, 176, kNone, kAll},               // 39 visited private shop
    {150, 138, 292, 194, kHalf, kHalf},         // 40 options
    kOrigin,                                    // 41
    {3, 50, 3, 100, kNone, Step(50)},           // 42 item billing list
    {324, 252, 436, 336, kHalf, kHalf},         // 43 add a friend
    kOrigin,                                    // 44
    {290, 109, 514, 169, kAll, kAll},           // 45 item service
    {332, 274, 444, 358, kHalf, kHalf},         // 46 amount
    {528, 108, 640, 192, kHalf, kHalf},         // 47 server list
    {3, 100, 3, 140, kNone, kHalf},             // 48 mail
    {3, 100, 3, 140, kNone, kHalf},             // 49 mail
    {325, 100, 325, 140, kNone, kHalf},         // 50 mail
    {3, 100, 3, 140, kNone, kHalf},             // 51 mail
    {325, 100, 325, 140, kNone, kHalf},         // 52 mail
    {324, 219, 436, 303, kHalf, kHalf},         // 53 upgrade services
    {315, 157, 535, 277, kAll, kNone},          // 54 upgrade service
    {265, 97, 485, 157, kAll, kNone},           // 55
    {265, 97, 485, 157, kAll, kNone},           // 56
    {320, 40, 425, 40, kHalf, kNone},           // 57
    {320, 40, 425, 40, kHalf, kNone},           // 58
    {291, 191, 403, 275, kHalf, kHalf},         // 59 second-factor code
    {7, 92, 7, 92, kNone, kNone},               // 60
    {7, 92, 7, 92, kNone, kNone},               // 61
    {240, 70, 350, 150, {1, 10}, Step(80)},     // 62 automatic play
    {0, 0, 120, 70, Step(120), Step(70)},       // 63 item mall
    {250, 120, 330, 170, kHalf, kHalf},         // 64 guild creation
    {230, 120, 320, 170, kHalf, kHalf},         // 65 guild-mark list
    {230, 120, 320, 170, kHalf, kHalf},         // 66 guild-mark editor
    {330, 90, 370, 145, kNone, Step(55)},       // 67 guild invite
    kOrigin,                                    // 68
    kOrigin,                                    // 69
    kOrigin,                                    // 70
    {200, 100, 290, 155, kHalf, kHalf},         // 71 guild members
    {330, 90, 370, 145, kNone, Step(55)},       // 72 guild grade
    {330, 105, 370, 145, kNone, Step(40)},      // 73 guild notice
    {330, 105, 370, 145, kNone, Step(40)},      // 74
    {407, 0, 631, 0, kAll, kNone},              // 75 hourly reminder
    {330, 90, 370, 145, kNone, Step(55)},       // 76 guild expel
    {330, 400, 445, 530, Step(115), Step(130)}, // 77 timed bar
    kOrigin,                                    // 78
    kOrigin,                                    // 79
    kOrigin,                                    // 80
    {66, 57, 178, 141, kHalf, kHalf},           // 81 cash shop
    {256, 230, 368, 314, kHalf, kHalf},         // 82 cash shop purchase
    {543, 228, 655, 312, kHalf, kHalf},         // 83 gift friend list
    {139, 127, 251, 211, kHalf, kHalf},         // 84 name popup
    kOrigin,                                    // 85
    {290, 282, 290, 322, kNone, kAll},          // 86 stat-point split
    kOrigin,                                    // 87
    kOrigin,                                    // 88 chat name popup
    kOrigin,                                    // 89
    {500, 61, 724, 121, kAll, kAll},            // 90
};

int AnchorOffset(const Anchor& a, int nExtra) {
    return a.nParts == 2 ? nExtra + a.nStep : a.nParts == 1 ? nExtra / 2 + a.nStep : a.nStep;
}

bool InRange(int i, int lo, int hi) {
    return i >= lo && i <= hi;
}

constexpr float kLargeScale = 1.28f;

// Window 2 and 3: the 800 x 600 layout scaled by 1.28 from 1024 x 768 on.
void ScaledLayout(MenuControl& c, float baseX, float baseY, bool bCentre, const MenuScreen& s) {
    c.m_fX += baseX;
    c.m_fY += baseY;
    if (s.nSize < 2)
        return;
    c.m_fX *= kLargeScale;
    c.m_fY *= kLargeScale;
    c.m_fScaleX = kLargeScale;
    c.m_fScaleY = kLargeScale;
    if (s.nSize >= 4 && bCentre) {
        c.m_fX += static_cast<float>((s.nWidth - 1024) / 2);
        c.m_fY += static_cast<float>((s.nHeight - 768) / 2);
    }
}

void ChatLogLayout(int i, MenuControl& c, const MenuScreen& s) {
    c.m_fY += 451.0f;
    if (s.nSize < 2)
        return;
    c.m_fY += static_cast<float>(168 + (s.nHeight - 768));
    if (i == 0 || i == 2 || i == 3 || i == 5 || InRange(i, 7, 16))
        c.m_fY -= static_cast<float>(s.nChatExtraHeight);
    if (i == 0 || i == 7)
        c.m_fScaleY *= static_cast<float>(s.nChatRows) / 6.0f;
}

void MainBarLayout(int i, MenuControl& c, const MenuScreen& s) {
    if (s.nSize < 2)
        return;
    const float dx800 = static_cast<float>(s.nWidth - 800), dy600 = static_cast<float>(s.nHeight - 600);
    if (InRange(i, 22, 25) || i == 64) {
        c.m_fX += dx800;
    } else if (i == 26 || i == 27 || i == 50 || i == 51 || i == 58 || i == 60) {
        c.m_fX += dx800;
        c.m_fY += dy600;
    } else if (InRange(i, 28, 42) || InRange(i, 46, 49) || InRange(i, 61, 63) || InRange(i, 65, 67) ||
               i == 75) {
        c.m_fY += dy600;
    } else if (InRange(i, 43, 45) || InRange(i, 52, 57) || i == 76) {
        c.m_fY += dy600;
        if (s.nSize >= 4)
            c.m_fX += static_cast<float>(s.nWidth - 1024);
    } else if (i == 72) {
        c.m_fX += dx800;
        c.m_fY += static_cast<float>(85 + (s.nHeight - 768) / 2);
    }
}

void Window15Layout(int i, MenuControl& c, const MenuScreen& s) {
    if (s.nSize < 2 || (i != 0 && i != 1))
        return;
    c.m_fX += i == 0 ? 31.0f : 201.0f;
    c.m_fY += 107.0f;
    if (s.nSize < 4)
        return;
    if (i == 1)
        c.m_fX += static_cast<float>(s.nWidth - 1024);
    c.m_fY += static_cast<float>((s.nHeight - 768) / 2);
}

} // namespace

MenuScreen MenuScreen::ForSize(int nSize) {
    MenuScreen s;
    s.nSize = nSize >= 0 && nSize <= 8 ? nSize : 0;
    CClientApp::GetCreationSize(s.nSize, s.nWidth, s.nHeight);
    // The chat log's rows and the pixels it grows by: 8 rows from 1024 x 768
    // on, 10 at 1440 x 900 and 1600 x 900, 12 at 1920 x 1080.
    const int nStep = s.nSize < 2 ? 0 : s.nSize == 8 ? 3 : (s.nSize == 5 || s.nSize == 7) ? 2 : 1;
    s.nChatRows = 6 + 2 * nStep;
    s.nChatExtraHeight = 26 * nStep;
    return s;
}

void CInterfaceMenu::ScreenLayout(int nWindow, int nControl, MenuControl& c, const MenuScreen& s) {
    switch (nWindow) {
    case 2:
        ScaledLayout(c, 9.0f, 54.0f, nControl <= 12, s);
        return;
    case 3:
        ScaledLayout(c, 53.0f, 63.0f, true, s);
        return;
    case 4:
        ChatLogLayout(nControl, c, s);
        return;
    case 5:
        MainBarLayout(nControl, c, s);
        return;
    case 15:
        Window15Layout(nControl, c, s);
        return;
    default:
        break;
    }
    if (nWindow < 0 || nWindow >= 91)
        return;
    const WindowPlace& p = kPlaces[nWindow];
    int x = p.x800, y = p.y800;
    if (s.nSize >= 2) {
        x = p.x1024;
        y = p.y1024;
    }
    if (s.nSize >= 4) {
        x += AnchorOffset(p.ax, s.nWidth - 1024);
        y += AnchorOffset(p.ay, s.nHeight - 768);
    }
    c.m_fX += static_cast<float>(x);
    c.m_fY += static_cast<float>(y);
}

int MenuTexturePartners(int nWindow, int out[2]) {
    static constexpr int kSets[][3] = {{4, 5, -1},   {12, 42, -1}, {14, 43, -1}, {26, 27, -1}, {35, 36, -1},
                                       {22, 23, -1}, {21, 45, -1}, {24, 31, 32}, {37, 38, 39}};
    for (const auto& set : kSets)
        for (int i = 0; i < 3; ++i)
            if (set[i] == nWindow) {
                int n = 0;
                for (int j = 0; j < 3; ++j)
                    if (j != i && set[j] >= 0)
                        out[n++] = set[j];
                return n;
            }
    return 0;
}
