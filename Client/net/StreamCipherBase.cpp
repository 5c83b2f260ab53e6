/*
 * Copies the cipher constants out of the settings, so a later change there needs another
 * TakeSettings call.
 */
#include "net/StreamCipherBase.h"

#include "app/ServerSettings.h"

CStreamCipherBase::CStreamCipherBase() : CStreamCipherBase(g_ServerSettings) {}

CStreamCipherBase::CStreamCipherBase(const CServerSettings& settings) {
    TakeSettings(settings);
}

CStreamCipherBase::~CStreamCipherBase() = default;

void CStreamCipherBase::TakeSettings(const CServerSettings& settings) {
    m_dwMultiplier = settings.dwCipherMultiplier;
    m_dwAddend = settings.dwCipherAddend;
    m_dwSeed = settings.dwCipherSeed;
    m_dwFactor = settings.dwCipherFactor;
    // Shifting a 32-bit value by 32 or more is undefined; 35 becomes 3.
    m_dwShift = settings.dwCipherShift & 31u;
}
