#include "ui/DigitCounter.h"

#include "app/Placeholder.h"

void CDigitCounterSet::LoadTextures(const char* /*pszGameDir*/) {
    PlaceholderCall("CDigitCounterSet::LoadTextures()");
}
