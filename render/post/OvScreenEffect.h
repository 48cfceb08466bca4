#pragma once
// The frame every screen effect stands on: the definition/instance base pair,
// the submission an effect's Render makes (skip tests, one zero-filled entry
// from the submission bank appended at the back of a queue of the current
// window), the effect-material recipe (stage 0 without a texture, the program
// table and index in "ShaderCodeState", user constants starting at 1) and the
// window fields effects read.
//
// Ownership: the pair bases own nothing; entries live in frame memory and the
// window holds the node for the bank. Thread: main thread (Render during the
// traversal, Draw in the render job). Errors: a full frame memory, a missing
// window or a skip test drops the submission silently for that frame.
#include <cstdint>

#include "core/OvDefNode.h"
#include "core/OvSgNode.h"
#include "core/OvVector4.h"

class OvDefMaterialNode;
class OvDefMaterialNodeBase;
class OvSgWindowNodeBase;
class OvWindowDisplayLists;

// Queues the effects append to (list codes of the display list).
inline constexpr uint32_t OV_QUEUE_PRE_POST_PROC = 7;     // "RenderList_PrePostProc"
inline constexpr uint32_t OV_QUEUE_POST_PROC = 8;         // "RenderList_PostProc"
inline constexpr uint32_t OV_QUEUE_POST_POST_PROC = 9;    // "RenderList_PostPostProc"
inline constexpr uint32_t OV_QUEUE_PRE_DOF = 25;          // "RenderList_PreDOF"
inline constexpr uint32_t OV_QUEUE_DOF = 26;              // "RenderList_DOF"
inline constexpr uint32_t OV_QUEUE_POST_DOF = 27;         // "RenderList_PostDOF"
inline constexpr uint32_t OV_QUEUE_POST_ACCUMULATE = 28;  // "RenderList_PostAccumulate"

// The skip tests, in the order they run.
inline constexpr uint32_t OV_SKIP_SUPPRESSED = 0x1u;     // the window's post-effect suppression bit
inline constexpr uint32_t OV_SKIP_SWITCH = 0x2u;         // the effect's switch of the effects manager is 0
inline constexpr uint32_t OV_SKIP_TEXTURES_OFF = 0x4u;   // the render-debug "Textures Off" mode

// Bit 1 of the entity manager's default render state: "Textures Off".
inline constexpr uint32_t OV_RENDER_DEBUG_TEXTURES_OFF = 0x2u;

// The screen-effect program table (bit 0 of "ShaderCodeState" set) and its entries.
inline constexpr uint32_t OV_SHADER_CUSTOM_LIST = 0x1u;
inline constexpr uint32_t OV_SFX_PROGRAM_COPY_OPAQUE = 21;   // copy with alpha forced to 1
// The general table's 2D program ("default shader for 2d textured prims").
inline constexpr uint32_t OV_GENERAL_PROGRAM_2D = 4;

// The virtual screen every full-screen quad is given in.
inline constexpr float OV_SFX_SCREEN = 1000.0f;

// Blend functions of the "BlendFunc" field.
enum OvSfxBlend : uint32_t
{
    OV_BLEND_OVER_NO_ALPHA = 1,   // "Over NoAlpha (Src)"
    OV_BLEND_OVER = 2,            // "Over (SrcModDst)"
    OV_BLEND_ADD = 3,             // "Add (SrcModPlusDst)"
    OV_BLEND_ADD_NO_ALPHA = 4,    // "Add NoAlpha(SrcPlusDst)"
    OV_BLEND_SUB_NO_ALPHA = 5,    // "Sub NoAlpha(DstSubSrc)"
    OV_BLEND_SUB = 6,             // "Sub (DstSubSrcMod)"
    OV_BLEND_MULTIPLY = 7,        // "Mul (Multiply)"
};

// The window being submitted to and the window being drawn (the executor's).
OvWindowDisplayLists* OvSfxSubmittingWindow();
OvWindowDisplayLists* OvSfxDrawnWindow();
// The window node of a window's display lists, or null.
OvSgWindowNodeBase* OvSfxWindowNode(OvWindowDisplayLists* pWindow);
// Base flag bit 17 of the window: it takes no post effects.
bool OvSfxIsSuppressed(OvWindowDisplayLists* pWindow);
// The window's post-effect skip word is non-zero.
bool OvSfxIsSkipped(OvWindowDisplayLists* pWindow);
// The render-debug "Textures Off" mode is on.
bool OvSfxTexturesOff();

// True when one of the asked tests holds for the submitting window: uiTests is
// a set of OV_SKIP_*; puiSwitch is the effect's switch (read for OV_SKIP_SWITCH).
bool OvSfxSkipSubmission(uint32_t uiTests, const uint32_t* puiSwitch);
// Takes an entry from the submission bank (its requested total grows even when
// it does not fit), stores the node and appends it at the back of the queue of
// the submitting window. An effect that arms something names the bits of the
// window's "m_uiFlags" to set once the entry is taken. 1 when appended.
int OvSfxSubmit(OvNodeBase* pNode, uint32_t uiQueue, uint32_t uiArmFlags = 0);

// The effect-material recipe: "ShaderCodeState" bits 0-6 as table bit and index.
void OvSfxSetProgram(OvDefMaterialNodeBase* pMaterial, uint32_t uiTable, uint32_t uiIndex);
// The "BlendFunc" field.
void OvSfxSetBlend(OvDefMaterialNodeBase* pMaterial, uint32_t uiBlend);
// Appends a pixel-program constant of register uiRegister whose current-bank
// value starts at (1, 1, 1, 1) and the other bank's at zero.
void OvSfxAppendConstant(OvDefMaterialNodeBase* pMaterial, uint32_t uiRegister);
// A material of the material manager with one empty stage, one reference for
// the caller; null without a manager.
OvDefMaterialNode* OvSfxCreateMaterial();

// The definition side of every effect pair: a plain definition whose
// CreateInstance makes the pair's instance. Effects that hold data in the
// definition declare it in their own class.
class OvDefScreenEffect : public OvDefNode
{
public:
    // NewInstance, attached with Instantiate (children too), then AfterInstantiate.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

protected:
    // The pair's instance object; null for none.
    virtual OvSgNode* NewInstance() const = 0;
    // What the pair does to a new instance after attaching it (several clear its
    // ActiveRender flag so that a message switches them on).
    virtual void AfterInstantiate(OvSgNode* pInstance) {}
    // Adds the filter definitions' "Add FilterColour" entry ('OXFC', 1, 1, 1, 0).
    static void AddFilterColourEntry(OvMenu* pMenu);

public:
    // Sets the record's two icon fields to "Icons/OvSfx.bmp" and its group "Sfx"
    // (instance classes with an icon use it too).
    static void SetSfxIcons(OV_RTTI& rRecord);
};

// The instance side: Render submits, Draw runs in the executor.
class OvSgScreenEffect : public OvSgNode
{
public:
    void Update() override {}
};
