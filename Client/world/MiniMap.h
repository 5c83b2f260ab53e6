#pragma once

#include "platform/GfxTypes.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace plat {
class GfxDevice;
class GfxFont;
class GfxSprite;
class GfxTexture;
} // namespace plat

// Set when the server has sent an NPC location (the area view needs one).
extern uint8_t g_bNpcMarksReceived;

// The minimap (a member of the application object): a 128 x 128 window of
// the map picture around the own character, cut to the mask's shape, with
// dots for NPCs and players and the own arrow; the area view of the whole
// map with the NPC locations the server sent; the search view of the
// interface's area map.
class CMiniMap {
public:
    static constexpr int kWindowSize = 128;
    static constexpr int kAreaLayerSize = 256;
    static constexpr int kArrowSize = 32;
    static constexpr int kMarkCount = 128;
    // Dots are drawn only at window coordinates in this range.
    static constexpr int kDotMin = 16;
    static constexpr int kDotMax = 90;
    static constexpr uint32_t kOutsideMap = 0xff010101u;
    static constexpr uint32_t kMonsterDot = 0xffff0000u;
    static constexpr uint32_t kNpcDot = 0xffffff00u;
    static constexpr uint32_t kPartyDot = 0xff00ff00u;
    static constexpr uint32_t kPlayerDot = 0xff0000ffu;

    CMiniMap();
    ~CMiniMap();
    CMiniMap(const CMiniMap&) = delete;
    CMiniMap& operator=(const CMiniMap&) = delete;

    // The sprites, the four work textures, the four pictures, the font and
    // the rectangles (the loading step "Create MiniMap"). kFail when a sprite,
    // a work texture or the font cannot be made; a missing picture is logged
    // and skipped.
    plat::HResult Create();
    // Everything Create made.
    void Release();
    // The device-bound sprites and font (device reset).
    plat::HResult RestoreDeviceObjects(plat::GfxDevice* pDevice);
    void InvalidateDeviceObjects();

    // Message 455: kind 1 clears the marks, kind 2 stores a linear cell.
    void OnNpcLocation(const uint8_t* pMsg);
    void ClearNpcLocations();
    // Draws the window, the search view and the area view; called between a
    // sprite end and begin. kFail when the area view is not available.
    plat::HResult Render();

    // The plain texture of the name boxes (also the service menu's).
    plat::GfxTexture* LabelTexture() const { return m_pWhite.get(); }

    // The pieces of a frame, open for the tests and the benchmark.
    // The own cell as the picture sees it: column, and row from the top.
    static void OwnPictureCell(int nCellIndex, int nMapWidth, int& nColumn, int& nRow);
    // The masked window image: picture pixel (left + x, top + y) where the
    // mask is white, kOutsideMap outside the picture, else transparent.
    static void BuildWindowImage(const uint32_t* pPicture, int nPictureW, int nPictureH,
                                 const uint32_t* pMask, int nMaskW, int nMaskH, int nLeft, int nTop,
                                 uint32_t* pOut);
    // A white pixel with its eight neighbours in the colour; pixels outside
    // the layer are skipped.
    static void PutDot(uint32_t* pLayer, int nSize, int x, int y, uint32_t dwColour);
    // The dot layer of the NPCs and players around the window's corner.
    static void BuildDotLayer(int nLeft, int nTop, int nMapWidth, uint32_t* pOut);
    // The area layer of the marks, rows from the picture's top (halved on a
    // 512-cell map).
    void BuildAreaLayer(int nMapWidth, uint32_t* pOut) const;
    // Whether the area view may be drawn now (the map-item rule).
    bool IsAreaViewAvailable() const;
    // The screen rectangle of the area view, its title and border included;
    // false while it is not drawn (not available, or the minimap hidden).
    bool AreaViewRect(plat::GfxRect& rc) const;
    // The arrow's angle: 3.14 minus the own heading, or the unite partner's.
    static float OwnArrowAngle();

    // The window's work textures (open for the tests).
    plat::GfxTexture* WindowImage() const { return m_pWindowImage.get(); }
    plat::GfxTexture* DotLayer() const { return m_pDotLayer.get(); }

    int32_t m_NpcMarks[kMarkCount] = {};
    uint8_t m_bVisible = 1;
    // The area view's top-left corner of the last frame (the interface's
    // mouse handling).
    int m_nAreaLeft = 0;
    int m_nAreaTop = 0;

private:
    void RenderWindow();
    void RenderSearchView();
    plat::HResult RenderAreaView();
    // The map picture's pixels, copied when the map's picture changes.
    bool RefreshPicture();

    std::unique_ptr<plat::GfxFont> m_pFont;
    std::unique_ptr<plat::GfxSprite> m_pSprite[2];
    plat::GfxRect m_rcWindow{0, 0, kWindowSize, kWindowSize};
    plat::GfxRect m_rcLayer{0, 0, kWindowSize, kWindowSize};
    plat::GfxRect m_rcArrow{0, 0, kArrowSize, kArrowSize};
    int m_nCellLeft = 0, m_nCellRight = 0, m_nCellTop = 0, m_nCellBottom = 0;

    std::unique_ptr<plat::GfxTexture> m_pDotLayer;
    std::unique_ptr<plat::GfxTexture> m_pAreaLayer;
    std::unique_ptr<plat::GfxTexture> m_pOwnArrow;
    std::unique_ptr<plat::GfxTexture> m_pMask;
    std::unique_ptr<plat::GfxTexture> m_pWindowImage;
    std::unique_ptr<plat::GfxTexture> m_pArrowLayer;
    std::unique_ptr<plat::GfxTexture> m_pBorder;
    std::unique_ptr<plat::GfxTexture> m_pNpcArrow;
    std::unique_ptr<plat::GfxTexture> m_pWhite; // 1 x 1, the search view's bars

    // Processor copies: the mask, the own arrow and the map picture.
    std::vector<uint32_t> m_MaskPixels;
    int m_nMaskW = 0, m_nMaskH = 0;
    std::vector<uint32_t> m_ArrowPixels;
    int m_nArrowW = 0, m_nArrowH = 0;
    const plat::GfxTexture* m_pPictureSource = nullptr;
    std::vector<uint32_t> m_PicturePixels;
    int m_nPictureW = 0, m_nPictureH = 0;
    // Grows each time the picture's pixels are copied again.
    uint64_t m_nPictureCopy = 0;
    // What the work textures hold: they are filled again only when it
    // changes (the window image: the corner and the picture copy; the dot
    // layer: its pixels, kept in m_LayerBuffer; the arrow: once).
    struct WindowKey {
        int left = 0, top = 0;
        uint64_t pictureCopy = 0;
        bool operator==(const WindowKey&) const = default;
    };
    WindowKey m_WindowShown;
    bool m_bWindowShown = false;
    bool m_bDotsShown = false;
    bool m_bArrowShown = false;
    // Work buffers, kept between frames.
    std::vector<uint32_t> m_WindowBuffer;
    std::vector<uint32_t> m_LayerBuffer;
    std::vector<uint32_t> m_LayerScratch;
    std::vector<uint32_t> m_AreaBuffer;

    uint32_t m_dwBlinkStamp = 0;
    uint8_t m_bBlink = 0;
    uint32_t m_dwSearchBlinkStamp = 0;
    uint8_t m_bSearchBlink = 0;
};
