#pragma once
// OvTestMaterial: a material for the render tests, which run without the
// material classes of render/gl: a node with the key modifier word and sort
// bits, served by the default material accessor.
#include <cstdint>

#include "core/OvNodeBase.h"
#include "render/OvEntityStandIns.h"

class OvTestMaterial : public OvNodeBase, public OvEntityMaterial
{
public:
    uint32_t& GetRuntimeFlagsWord() override { return m_uiRuntimeFlags; }
    uint32_t GetSortBits() const override { return m_uiSortBits; }
    uint32_t m_uiRuntimeFlags = 0;
    uint32_t m_uiSortBits = 0;
};
