#pragma once
// The ids the circuit screen addresses in its package: the scene, the grid
// marker, the 216 cells (cell (x, y) is entry x * 12 + y), the empty cell, the
// 138 wire pieces (colour row r, piece k is entry r * 23 + k; row 0 is the
// uncoloured "blank", then blu, gre, pur, red, yel) and the frames of the fuse
// and heat-sensor animations. Hashed once at start-up, in this order.
//
// Thread: read-only after static initialisation.
#include <cstdint>

struct StarwakeCircuitIds
{
    uint32_t m_uiScene;
    uint32_t m_uiMarker;
    uint32_t m_auiCells[216];
    uint32_t m_uiEmptyCell;
    uint32_t m_auiWires[6 * 23];
    uint32_t m_auiFuseHoriz[23];
    uint32_t m_auiFuseVert[23];
    uint32_t m_auiSensorIdle[2];
    uint32_t m_auiSensorPop[27];
};

extern const StarwakeCircuitIds g_CircuitIds;
