#include "ui/DigitCounter.h"

#include "app/Placeholder.h"

void CDigitCounterSet::LoadTextures(const char* /*pszGameDir*/) {
    PlaceholderCall("CDigitCounterSet::LoadTextures()");
}

void CDigitCounterSet::SetValue64(int nCounter, int64_t llValue) {
    PlaceholderCall("CDigitCounterSet::SetValue64(%d,%lld)", nCounter, static_cast<long long>(llValue));
}
