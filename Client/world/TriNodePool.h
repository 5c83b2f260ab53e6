#pragma once

#include "world/Terrain.h"

#include <cstdint>

// A triangle of the far terrain's bisection trees; null links are absent.
struct TriNode {
    TriNode* leftChild;
    TriNode* rightChild;
    TriNode* baseNeighbour;
    TriNode* leftNeighbour;
    TriNode* rightNeighbour;
};

// The nodes and the output vertices of one far-terrain pass. The count
// returns to 0 at the start of every pass; nothing is allocated per frame.
class CTriNodePool {
public:
    static constexpr int kCapacity = 50000;
    static constexpr int kVertexCapacity = 150000;

    // The next node with its children cleared; null once the capacity is
    // reached.
    TriNode* Allocate() {
        if (m_nCount >= kCapacity)
            return nullptr;
        TriNode* pNode = &m_Nodes[m_nCount++];
        pNode->leftChild = nullptr;
        pNode->rightChild = nullptr;
        return pNode;
    }
    void ResetCount() { m_nCount = 0; }
    int GetCount() const { return m_nCount; }

    TerrainVertex m_Vertices[kVertexCapacity];
    int m_nCount = 0;
    TriNode m_Nodes[kCapacity];
};

extern CTriNodePool g_TriNodePool;
