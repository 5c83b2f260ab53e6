#pragma once

#include <cstddef>
#include <cstdint>

// Records the map writes out of its terrain for tools, one a cell.

// A cell's attribute kind and ground height.
struct CellHeightRecord {
    int16_t kind;
    int16_t zero;
    float height;
};
static_assert(sizeof(CellHeightRecord) == 8);

// Whether a cell blocks and, for a gate cell, which gate it leads to. Every
// byte that a cell does not use is 0.
struct CellGateRecord {
    uint8_t blocked; // 1 for attribute kind 1
    uint8_t gate;    // 1 for the gate kinds 2 and 4..11
    uint8_t reserved2[2];
    int32_t gateIndex; // 0..8: kind 2 is gate 0, kinds 4..11 gates 1..8
    int32_t gatePair[2];
    uint8_t reserved16[28];
};
static_assert(sizeof(CellGateRecord) == 44);
static_assert(offsetof(CellGateRecord, gateIndex) == 4);
static_assert(offsetof(CellGateRecord, gatePair) == 8);

// The gate table entry of an attribute kind; -1 for a kind that is no gate.
constexpr int GateIndexOfKind(int nKind) {
    if (nKind == 2)
        return 0;
    return nKind >= 4 && nKind <= 11 ? nKind - 3 : -1;
}
