/*
 * Enters each clock's address in the shared list on construction and removes it on destruction,
 * holding the list's mutex both times.
 */
#include "effect/TrackedObject.h"

#include <algorithm>

namespace {

void Track(CTrackedObject* p) {
    std::lock_guard lock(g_TrackedObjects.mutex);
    g_TrackedObjects.objects.push_back(p);
}

} // namespace

CTrackedObject::CTrackedObject() {
    Track(this);
}

CTrackedObject::CTrackedObject(const CTrackedObject& other)
    : m_bAniClock(other.m_bAniClock), m_fAniTime(other.m_fAniTime) {
    // A copy has its own address and needs its own entry.
    Track(this);
}

CTrackedObject& CTrackedObject::operator=(const CTrackedObject& other) {
    // Both objects are already listed, so only the values change.
    m_bAniClock = other.m_bAniClock;
    m_fAniTime = other.m_fAniTime;
    return *this;
}

CTrackedObject::~CTrackedObject() {
    std::lock_guard lock(g_TrackedObjects.mutex);
    auto& v = g_TrackedObjects.objects;
    // The newest clocks usually go first.
    const auto it = std::find(v.rbegin(), v.rend(), this);
    if (it != v.rend())
        v.erase(std::next(it).base());
}
