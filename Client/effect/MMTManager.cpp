/*
 * Owns the animated texture sets in an array indexed by set number. m_iMMT_Data_Count has to be
 * filled in before Load; m_nSetCount then keeps the array's true length, and GetSet checks against
 * that.
 */
#include "effect/MMTManager.h"

#include "app/ErrorLog.h"
#include "platform/TextEncoding.h"

CMMTManager::~CMMTManager() {
    Release();
}

plat::HResult CMMTManager::Load() {
    if (m_iMMT_Data_Count < 1) {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("m_iMMT_Data_Count data=[%d] %s", m_iMMT_Data_Count,
                       plat::Cp949Literal("개수가 맞지 않습니다.").c_str());
        return plat::kFail;
    }
    m_pMMTSet = std::make_unique<CMMTSet[]>(static_cast<size_t>(m_iMMT_Data_Count));
    m_nSetCount = m_iMMT_Data_Count;
    // A set whose file fails keeps its slot without frames, so the numbers of the others still
    // match.
    for (int i = 0; i < m_nSetCount; ++i)
        m_pMMTSet[static_cast<size_t>(i)].Load("Effect", i);
    return plat::kOk;
}

void CMMTManager::Release() {
    m_pMMTSet.reset();
    m_nSetCount = m_iMMT_Data_Count = 0;
}

CMMTSet* CMMTManager::GetSet(int nIndex) const {
    if (!m_pMMTSet || nIndex < 0 || nIndex >= m_nSetCount)
        return nullptr;
    return &m_pMMTSet[static_cast<size_t>(nIndex)];
}
