#pragma once

#include <cstdint>

// An item model: the mesh and texture of an equipped or flying item and the
// attributes of its "chr\\ITEM_ATTR.dat" row.
// TODO: the ".fnx_itm" file, its mesh, texture and vertex buffer; until then
// a record holds its attributes only and Load finds nothing.
class CItemModel {
public:
    // Attribute numbers (bytes of the attribute row).
    static constexpr int kAttrKind = 0;
    static constexpr int kAttrGroup = 1;
    static constexpr int kAttrVariant = 2;
    static constexpr int kAttrClass = 3;
    static constexpr int kAttrType = 4;
    static constexpr int kAttrSubType = 5;
    static constexpr int kAttrNumber = 6; // 255: none
    static constexpr int kAttrRange = 7;
    static constexpr int kAttrExtra = 8;
    static constexpr int kAttrFlag = 9;
    static constexpr int kAttrCount = 10;

    CItemModel() { ClearAttributes(); }

    // Reads the ".fnx_itm" file at the pack path (with its own vertex buffer
    // when bCreateBuffer is 1). False when nothing was loaded.
    bool Load(const char* pszPath, int bCreateBuffer);

    // All attributes 0, number 255, value 0.
    void ClearAttributes() {
        for (uint8_t& a : m_Attr)
            a = 0;
        m_Attr[kAttrNumber] = 255;
        m_nValue = 0;
    }

    uint8_t m_bLoaded = 0;
    int32_t m_nMesh = -1;    // mesh table index, -1 none
    int32_t m_nTexture = -1; // texture table index, -1 none
    uint8_t m_Attr[kAttrCount];
    int32_t m_nValue;
};
