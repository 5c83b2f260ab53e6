/*
 * Reads one numbered ".eff" member of the pack into three fixed arrays. Load opens the member,
 * passes it to LoadFrom and closes it on either result. LoadFrom clears the set first and stores
 * nothing until the three counts have passed the check against the bytes left, so a refused file
 * leaves an empty set. The lists follow the head in the order particle, billboard, object and have
 * to be read in that order.
 */
#include "effect/EffectSet.h"

#include "app/ErrorLog.h"
#include "effect/EffectRead.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

void CEffectSet::Clear() {
    m_nAttr = 0;
    m_nParticleCount = m_nBillboardCount = m_nObjectCount = 0;
    std::memset(m_ParticleEntry, 0, sizeof(m_ParticleEntry));
    std::memset(m_BillboardEntry, 0, sizeof(m_BillboardEntry));
    std::memset(m_ObjectEntry, 0, sizeof(m_ObjectEntry));
}

bool CEffectSet::Load(int n) {
    char szPath[64];
    std::snprintf(szPath, sizeof(szPath), "Effect\\%i.eff", n);
    CPackFile* pFile = g_FileManager.OpenDataFile(szPath);
    if (pFile == nullptr)
        return false;
    const bool bLoaded = LoadFrom(*pFile);
    g_FileManager.CloseDataFile(pFile);
    return bLoaded;
}

bool CEffectSet::LoadFrom(CPackFile& file) {
    Clear();
    EffectSetFileHead head;
    const bool bHead = ReadEffectRecord(file, &head, sizeof(head));
    const int32_t counts[3] = {head.nParticleCount, head.nBillboardCount, head.nObjectCount};
    // Whole entries behind the head; the three counts share this one budget. With 100 bytes left
    // there is room for 5, so counts of 3, 2 and 1 fail at the third.
    size_t nLeft = EffectBytesLeft(file) / sizeof(EffectSetEntry);
    bool bFits = bHead;
    for (int32_t nCount : counts) {
        if (!bFits || nCount < 0 || static_cast<size_t>(nCount) > nLeft) {
            bFits = false;
            break;
        }
        nLeft -= static_cast<size_t>(nCount);
    }
    if (!bFits) {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("Effect set %s: counts %d %d %d do not fit %d bytes", file.GetName(), counts[0],
                       counts[1], counts[2], file.m_nSize);
        return false;
    }
    m_nAttr = head.nAttr;
    EffectSetEntry* lists[3] = {m_ParticleEntry, m_BillboardEntry, m_ObjectEntry};
    int32_t* kept[3] = {&m_nParticleCount, &m_nBillboardCount, &m_nObjectCount};
    for (int l = 0; l < 3; ++l) {
        const int32_t nKeep = std::min(counts[l], static_cast<int32_t>(kMaxEntries));
        for (int32_t i = 0; i < nKeep; ++i)
            ReadEffectRecord(file, &lists[l][i], sizeof(EffectSetEntry));
        // Without this step the next list would start inside this one: a count of 13 keeps 10 and
        // moves on by 3 * 20 = 60 bytes.
        if (counts[l] > nKeep)
            file.Seek(static_cast<int>((counts[l] - nKeep) * static_cast<int32_t>(sizeof(EffectSetEntry))),
                      1);
        *kept[l] = nKeep;
    }
    return true;
}
