#include "world/MapBase.h"

void CMapBase::AddGroundMark(const plat::Matrix4& matWorld, int nType, int nKey1, int nKey2) {
    GroundMark* pFree = nullptr;
    for (GroundMark& mark : m_GroundMarks) {
        if (mark.nType == -2) {
            pFree = &mark;
            break;
        }
    }
    if (pFree == nullptr)
        return;
    RemoveGroundMark(nKey1, nKey2, -1);
    *pFree = GroundMark{nType, 0, nKey1, nKey2, 0.0f, matWorld};
}

int CMapBase::FindGroundMark(int nKey1, int nKey2) const {
    for (int i = 0; i < kGroundMarks; ++i)
        if (m_GroundMarks[i].nType != -2 && m_GroundMarks[i].nKey1 == nKey1 &&
            m_GroundMarks[i].nKey2 == nKey2)
            return i;
    return -1;
}

void CMapBase::RemoveGroundMark(int nKey1, int nKey2, int nType) {
    for (GroundMark& mark : m_GroundMarks)
        if (mark.nType != -2 && mark.nKey1 == nKey1 && mark.nKey2 == nKey2 &&
            (nType == -1 || mark.nType == nType))
            mark = GroundMark{};
}

void CMapBase::RemoveDungeonMarks() {
    for (GroundMark& mark : m_GroundMarks)
        if (mark.nType >= 200 && mark.nType <= 208)
            mark = GroundMark{};
}

void CMapBase::ClearGroundMarks() {
    for (GroundMark& mark : m_GroundMarks)
        mark = GroundMark{};
}
