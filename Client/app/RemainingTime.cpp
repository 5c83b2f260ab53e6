/*
 * Turns a frame-clock target into a labelled countdown text.
 */
#include "app/RemainingTime.h"

#include "platform/Clock.h"
#include "ui/InterfaceManager.h"

#include <cstdio>

const char* FormatRemainingTime(uint32_t dwTarget) {
    thread_local char szText[50];
    // The target lies ahead when it is less than half the clock's range away.
    const uint32_t dwLeft = dwTarget - plat::TickCount();
    // Unsigned subtraction survives the clock's wrap: target 0x10 at tick 0xFFFFFFF0 leaves 32 ms.
    const uint32_t s = dwLeft < 0x80000000u ? dwLeft / 1000 : 0;
    const char* pszLabel = g_InterfaceManager.GetAppText(AppText::RemainingTime);
    // 60 s stays in seconds; 61 s gives 61 / 60 + 1 = 2 minutes.
    if (s <= 60)
        std::snprintf(szText, sizeof(szText), "%s:%u%s", pszLabel, s,
                      g_InterfaceManager.GetAppText(AppText::Seconds));
    else
        std::snprintf(szText, sizeof(szText), "%s:%u%s", pszLabel, s / 60 + 1,
                      g_InterfaceManager.GetAppText(AppText::Minutes));
    return szText;
}
