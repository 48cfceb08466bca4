#pragma once
// The OpenGL material state: turns a material's two render-state words into GL
// calls, binds a shader's ARB program pair, stages the material's program
// constants and binds its textures. GLMaterialStateCache remembers what the GL
// holds so that a draw changes only what differs from the previous draw: state
// calls only for changed bits (every state once after start, by the force mask),
// a program pair only when the shader object changes, constants only when the
// material changes, textures only when the unit's recorded texture differs.
//
// Ownership: one static record; it holds no references (the shader manager owns
// shaders, the material layer owns materials). When the shader manager releases
// its shaders, the record, every material and every override forget theirs
// (OvForgetHeldShaders), so no bind compares through a released shader.
// Thread: main thread (the GL context's). Errors: BindMaterialTextures answers 0
// for a material that samples the target being drawn into; nothing else fails.
#include <cstdint>

class OvDefMaterialNodeBase;
class OvDefTextureNode;
struct OvEntityConstantSet;
class OvMaterialManager;
class OvMatrix44;
class OvShader;

// Fixed program-constant registers of the material layer.
inline constexpr uint32_t OV_FRAGMENT_ALPHA_GAIN_REGISTER = 27;
inline constexpr uint32_t OV_FRAGMENT_COLOUR_MUL_REGISTER = 29;
inline constexpr uint32_t OV_FRAGMENT_COLOUR_ADD_REGISTER = 30;
inline constexpr uint32_t OV_SHADOW_MAP_UNIT = 7;

struct GLMaterialStateCache
{
    OvShader* m_pBoundShader = nullptr;               // its pair is bound; no ownership
    uint32_t m_uiStateA = 0x849C65u;                  // what the GL was last set to
    uint32_t m_uiStateB = 0x1Cu;
    uint32_t m_uiForceMask = 0xFFFFFFFFu;             // ORed into the next differences
    OvDefMaterialNodeBase* m_pCurrentMaterial = nullptr;   // constants uploaded last
    OvDefMaterialNodeBase* m_pTexturedMaterial = nullptr;  // textures bound last
    float m_afAlphaGain[8] = {};                      // scratch of BindMaterialTextures
};
GLMaterialStateCache& OvGetGLMaterialState();

// Constant index -> staging register (vertex: -1 for none).
extern const int32_t VertexConstantRegister[5];
extern const uint32_t FragmentConstantRegister[5];
extern const uint32_t StageAlphaGainRegister[8];

// Binds the shader's pair when it is not the bound one (a null shader binds
// nothing), flushes the staged constants, applies the changed state of A and B
// and uploads the material's listed constants when it is not the current
// material. Answers 1.
int ApplyMaterialStateWords(OvMaterialManager* pManager, OvDefMaterialNodeBase* pMaterial, OvShader* pShader,
                            const uint32_t auiWords[2]);
// The state-word part alone (steps shared with OvDefMaterialNode::Apply); with
// bArmWindow the current window's bloom and accumulate bits are armed from B.
void ApplyStateWordChanges(uint32_t uiA, uint32_t uiB, bool bArmWindow);
// Binds the shader's pair when it is not the bound one; records it.
void BindShaderPair(OvShader* pShader);
// Binds the stage textures with their alpha gains; 0 when one of them is the
// target being drawn into (the draw must be skipped).
int BindMaterialTextures(OvMaterialManager* pManager, OvDefMaterialNodeBase* pMaterial);
// Depth test on or off, keeping bit 6 of the recorded word A true.
void SetDepthTestEnable(int iOn);
// glColorMask from bits 0-3 (red, green, blue, alpha); the record is not touched.
void SetGLColourMask(uint32_t uiMask);
// Forgets the current and the textured material.
void ResetCurrentMaterialState();
// Forgets the bound pair (after program loads left other names bound).
void OvForgetBoundShaderPair();
// The shader manager is about to release its shaders: the record, every
// material and every override forget theirs.
void OvForgetHeldShaders();

// The debug overlay's "Textures Off" mode: bit 1 of the entity manager's default
// render state (every texture drawn as the white default); off without one.
bool OvRenderDebugTexturesOff();

// The current window's current-instance record: the per-buffer instance record
// (light word, render override mask, the instance) that the entity draw stores
// before it binds materials. Binds without an entry of their own (Apply) and the
// lighting-model-4 light vector read it; null when no entity was drawn yet. No
// ownership: the record lives in the instance until the node goes.
void OvSetCurrentInstanceRecord(const OvEntityConstantSet* pRecord);
const OvEntityConstantSet* OvGetCurrentInstanceRecord();
