#pragma once
// ShaderDefinitionEntry and ShaderDefinitionTable: for one shader model level,
// the map from a key's definition index to {definition object, template text},
// in two lists (core and custom; the key's bit 0 chooses). The definition object
// turns the template text and a key into program source; drawing never calls it,
// since every program comes from the shader cache.
//
// The definition objects and template texts here are PLACEHOLDERS until the
// shader source builder lands: each object only carries its class name and each
// text only the comment line that names it.
//
// Ownership: tables are owned by the shader manager's arrays; entries point at
// static objects and static texts. Thread: main thread. Errors: none.
#include <cstdint>
#include <vector>

// STAND-IN (placeholder) for the source builder's definition base class.
class OvShaderDefinitionBase
{
public:
    explicit OvShaderDefinitionBase(const char* pcName) : m_pcName(pcName) {}
    virtual ~OvShaderDefinitionBase() = default;
    const char* GetName() const { return m_pcName; }

private:
    const char* m_pcName;
};

// PLACEHOLDER definition objects, one per source-builder class.
namespace HLSLBuilder
{
extern OvShaderDefinitionBase OvShader_Default;
extern OvShaderDefinitionBase OvShader_Default3D;
extern OvShaderDefinitionBase OvShader_Projector_Default3D;
extern OvShaderDefinitionBase OvShader_ProjectionPaint;
extern OvShaderDefinitionBase OvShader_NrmGloss_CustomCarPaint;
extern OvShaderDefinitionBase OvShader_Water;
extern OvShaderDefinitionBase OvShader_Refract;
extern OvShaderDefinitionBase OvShader_Landscape;
extern OvShaderDefinitionBase OvShader_Ocean;
}  // namespace HLSLBuilder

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
