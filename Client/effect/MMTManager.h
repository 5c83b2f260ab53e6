#pragma once

#include "effect/MMTSet.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>

// The animated texture sets that billboards and particles take frames from.
class CMMTManager {
public:
    CMMTManager() = default;
    ~CMMTManager();
    CMMTManager(const CMMTManager&) = delete;
    CMMTManager& operator=(const CMMTManager&) = delete;

    // Makes m_iMMT_Data_Count sets and loads set n from "Effect\\tex\\ani\\n.MMT".
    plat::HResult Load();
    // The set, null outside the loaded ones.
    CMMTSet* GetSet(int nIndex) const;
    // Frees the sets; the count becomes 0.
    void Release();

    std::unique_ptr<CMMTSet[]> m_pMMTSet;
    int32_t m_iMMT_Data_Count = 0;
    // Sets made by the last Load.
    int32_t m_nSetCount = 0;
};

extern CMMTManager g_MMTManager;
