#pragma once
// Shader source builder entry points: turn a shader key into the program text of
// one vertex and one pixel program (the fixed prelude followed by the body that
// the key's definition object builds from its template). The text is the
// reference for what the shader cache holds for a key; drawing never calls it.
//
// Ownership: the returned text lives in one static buffer owned by the builder
// and stays valid until the next build. Thread: main thread only, one build at a
// time (every buffer is shared). Errors: none reported; a bad definition index or
// a text above 0x3FFFF characters gives null.
#include <cstdint>

class OvShader;
class OvString;

// Base of every shader definition: builds a program body from a template text
// for a shader's key into the builder's body string. The base writes nothing
// (a definition added without a build of its own yields the prelude alone).
class OvShaderDefinitionBase
{
public:
    explicit OvShaderDefinitionBase(const char* pcName = "OvShaderDefinitionBase") : m_pcName(pcName) {}
    virtual ~OvShaderDefinitionBase() = default;
    OvShaderDefinitionBase(const OvShaderDefinitionBase&) = delete;
    OvShaderDefinitionBase& operator=(const OvShaderDefinitionBase&) = delete;

    virtual void Build(const char* pcTemplate, OvShader* pShader);
    const char* GetName() const { return m_pcName; }

private:
    const char* m_pcName;
};

// Shader model level; set to 2.0 by every build before it is read.
extern float ShaderModelLevel;

// The text of the definition uiIndex of list uiListBit (0 core, 1 custom) for
// the shader's key, or null. The serial is not used.
const char* GenerateShaderSource(uint32_t uiIndex, uint32_t uiListBit, uint32_t uiSerial, OvShader* pShader);

// Recomputes the shader's constant-usage mask from the last built body.
void ScanShaderConstantUsage(OvShaderDefinitionBase* pDefinition, OvShader* pShader);
// The constant-usage mask of a body text (bit n: constant n of the scan table).
uint32_t ShaderConstantUsageOf(const char* pcBody);

namespace HLSLBuilder
{
// The body string every Build writes.
OvString& ShaderBody();
// The fixed text in front of every body.
extern const char ShaderHeaderPrelude[];
}  // namespace HLSLBuilder
