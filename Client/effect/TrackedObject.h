#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

// An animation clock (running byte and time in seconds). Every clock enters
// the process-wide list g_TrackedObjects when it is made and leaves it when
// it goes.
class CTrackedObject {
public:
    CTrackedObject();
    CTrackedObject(const CTrackedObject& other);
    CTrackedObject& operator=(const CTrackedObject& other);
    ~CTrackedObject();

    uint8_t m_bAniClock = 0;
    float m_fAniTime = 0.0f;
};

// The clocks alive; nothing reads the list.
struct TrackedObjectList {
    std::mutex mutex;
    std::vector<CTrackedObject*> objects;
};
extern constinit TrackedObjectList g_TrackedObjects;
