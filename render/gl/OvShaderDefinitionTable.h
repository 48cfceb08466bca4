#pragma once
// ShaderDefinitionEntry and ShaderDefinitionTable: for one shader model level,
// the map from a key's definition index to {definition object, template text},
// in two lists (core and custom; the key's bit 0 chooses). The definition object
// turns the template text and a key into program source; drawing never calls it,
// since every program comes from the shader cache.
//
// Every entry of levels 1 and 2 carries a whole program template; the two
// terrain-paint entries of level 3 (never selected: builds run at level 2) hold a
// one-line comment naming their program.
//
// Ownership: tables are owned by the shader manager's arrays; entries point at
// static objects and static texts. Thread: main thread. Errors: none.
#include <cstdint>
#include <vector>

// The definition base class and the nine definition objects of the source builder.
#include "render/gl/OvShaderSourceDefinitions.h"

struct ShaderDefinitionEntry
{
    OvShaderDefinitionBase* m_pDefinition = nullptr;   // null in the placeholder entry
    const char* m_pcTemplate = " ";                    // constant text
};

struct ShaderDefinitionTable
{
    std::vector<ShaderDefinitionEntry> m_Core;
    std::vector<ShaderDefinitionEntry> m_Custom;

    std::vector<ShaderDefinitionEntry>& GetList(uint32_t uiListBit) { return uiListBit ? m_Custom : m_Core; }
    const std::vector<ShaderDefinitionEntry>& GetList(uint32_t uiListBit) const
    {
        return uiListBit ? m_Custom : m_Core;
    }
};

// The engine's entries of levels 1-3 (level 0 has none).
void OvAppendCoreDefinitions(ShaderDefinitionTable& rTable);
void OvAppendCustomDefinitions(ShaderDefinitionTable& rTable, uint32_t uiLevel);
