/*
 * Sets up the material's class record, lays attribute rows over its fields and makes managed
 * copies. DeclareAttributes hands out the addresses of the object's own members, so rows refer to
 * live state and many of them view different bits of one shared word. The name tables supply the
 * choices of the enumerated fields and are tied to them by position. Duplicate takes a new node
 * from the material manager and lets the base class's CopyTo fill it.
 */
#include "render/gl/OvDefMaterialNode.h"

#include <cstdio>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvDefNodeRecord.h"
#include "render/gl/OvMaterialManager.h"

// Takes the address of the manager's instance pointer, not its value, so this static can be built
// before a manager exists. The parent record is OvDefNode's, with no step for
// OvDefMaterialNodeBase.
OV_RTTI OvDefMaterialNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefMaterialNode", &OvDefNode::s_Rtti, OvMakeClassId("OVDN"),
                                  0, OV_DEF_NODE_STORED_SIZE, &OvMaterialManager::s_pInstance,
                                  &OvNewObject<OvDefMaterialNode>);

// Cull is a two-bit field, so value 3 can be stored but has no name.
const char* const g_apcMaterialCullNames[3] = {"Off (Backfaces on)", "Anticlockwise", "Clockwise"};
// Shared by AlphaFunc and DepthFunc; both are three bits wide, so the eight names cover their
// whole range.
const char* const g_apcMaterialCompareNames[8] = {"Never",    "Less",     "Equal",        "LessEqual",
                                                  "Greater",  "NotEqual", "GreaterEqual", "Always"};
// BlendFunc is five bits wide, so values 9 to 31 can be stored but have no name here.
const char* const g_apcMaterialBlendNames[9] = {"Invalid\t(Do Not Use)",
                                                "Over NoAlpha (Src)",
                                                "Over (SrcModDst)",
                                                "Add (SrcModPlusDst)",
                                                "Add NoAlpha(SrcPlusDst)",
                                                "Sub NoAlpha(DstSubSrc)",
                                                "Sub (DstSubSrcMod)",
                                                "Mul (Multiply)",
                                                "Over AddAlpha (SrcModDstAlphaAdd)"};
const char* const g_apcMaterialFillNames[3] = {"Points", "Wireframe", "Poly"};
const char* const g_apcMaterialFresnelNames[3] = {"Off", "Edge", "Centre"};
const char* const g_apcMaterialParticleNames[6] = {"Off", "FaceCam", "Vertical", "Horizontal", "Leaves", "Grass"};

OvDefMaterialNode::OvDefMaterialNode() = default;
OvDefMaterialNode::~OvDefMaterialNode() = default;

void OvDefMaterialNode::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    // Only an object whose run-time record is exactly this class's gets the rows; for a derived
    // class with its own record nothing is declared.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    OV_RTTI* pRecord = GetClassRtti();
    pRecord->m_pcIcon = "Icons/OvMaterialNode.bmp";
    pRecord->m_pcIcon2 = "Icons/OvMaterialNode.bmp";
    // For bit-field rows iCount is the width in bits and iBit the lowest bit: AlphaFunc with 3 and
    // 8 covers bits 8 to 10. An iBit of -1 marks a row that is not a bit field.
    auto declare = [pRoot](const char* pcName, uint32_t uiKind, void* pField, int32_t iCount = 1, int32_t iBit = -1,
                           bool bMarked = false) {
        OvAttribute* pAttribute =
            pRoot->AddAttribute(pcName, MakeAttributeType(uiKind), pField, iCount, iBit, 0xFFFFFFFFu, nullptr);
        if (pAttribute && bMarked)
            pAttribute->m_Type.m_uiReserved = 1;
        return pAttribute;
    };
    // Names go in by ascending index, so reordering a table would relabel stored values.
    auto choices = [](OvAttribute* pAttribute, const char* const* ppcNames, int iCount) {
        if (pAttribute)
            for (int i = 0; i < iCount; ++i)
                pAttribute->AddEnumName(ppcNames[i]);
    };
    uint32_t* pState = &m_BasicState_m_uiState;
    uint32_t* pState1 = &m_BasicState_m_uiState1;
    uint32_t* pKey0 = &m_Key.m_auiWords[0];

    declare("m_BasicState_m_uiState", 0x20005u, pState);
    // With the default state 0x849C65, bits 0-1 hold 1 (Anticlockwise), bits 8-10 hold 4
    // (Greater), bits 11-13 hold 3 (LessEqual), bits 17-21 hold 2 (Over (SrcModDst)) and bits
    // 22-23 hold 2 (Poly).
    choices(declare("Cull", 0x10705u, pState, 2, 0), g_apcMaterialCullNames, 3);
    declare("PreLit", 0x10405u, pState, 1, 2);
    declare("AlphaBlend", 0x10405u, pState, 1, 3);
    declare("AlphaTest", 0x10405u, pState, 1, 4);
    choices(declare("AlphaFunc", 0x10705u, pState, 3, 8), g_apcMaterialCompareNames, 8);
    declare("DepthWrite", 0x10405u, pState, 1, 5);
    declare("Depth", 0x10405u, pState, 1, 6);
    choices(declare("DepthFunc", 0x10705u, pState, 3, 11), g_apcMaterialCompareNames, 8);
    declare("Stencil", 0x10405u, pState, 1, 7);
    declare("StencilFunc", 0x10005u, pState, 3, 14);
    choices(declare("BlendFunc", 0x10705u, pState, 5, 17), g_apcMaterialBlendNames, 9);
    choices(declare("FillMode", 0x10705u, pState, 2, 22), g_apcMaterialFillNames, 3);
    choices(declare("FresnelMode", 0x10705u, pState, 2, 30), g_apcMaterialFresnelNames, 3);
    declare("ShaderCodeState", 0x20005u, pKey0);
    declare("ShaderSb_UserBit0", 0x10405u, pKey0, 1, 25);
    declare("ColourAdd_tag", 0x20011u, &ColourAdd);
    declare("ColourMul_tag", 0x20011u, &ColourMul);
    declare("ColourMul", 0x10210u, &ColourMul, 1, -1, true);
    declare("ColourAdd", 0x10210u, &ColourAdd, 1, -1, true);
    declare("transparencyR", 0x70007u, &transparencyR, -1, -1, true);
    declare("m_BasicState_m_uiState1", 0x20005u, pState1);
    declare("State1", 0x900u, nullptr);
    // The default 0x1C sets bits 2, 3 and 4: red, green and blue are written, alpha is not.
    declare("WriteMaskRed", 0x10405u, pState1, 1, 2);
    declare("WriteMaskGreen", 0x10405u, pState1, 1, 3);
    declare("WriteMaskBlue", 0x10405u, pState1, 1, 4);
    declare("WriteMaskAlpha", 0x10405u, pState1, 1, 5);
    declare("AlphaRef", 0x10005u, pState1, 8, 6);
    declare("StencilOp", 0x10005u, pState1, 3, 14);
    declare("PostProcessing", 0x900u, nullptr);
    declare("Glow", 0x10405u, pState1, 1, 17);
    declare("Bloom", 0x10405u, pState1, 1, 0);
    declare("Accumulate", 0x10405u, pState1, 1, 1);
    declare("GlowColourMul", 0x210u, &GlowColourMul, 1, -1, true);
    declare("GlowColourAdd", 0x210u, &GlowColourAdd, 1, -1, true);
    declare("BloomColourMul", 0x210u, &BloomColourMul, 1, -1, true);
    declare("BloomColourAdd", 0x210u, &BloomColourAdd, 1, -1, true);
    declare("AccumulateColourMul", 0x210u, &AccumulateColourMul, 1, -1, true);
    declare("AccumulateColourAdd", 0x210u, &AccumulateColourAdd, 1, -1, true);
    declare("Shader Modifiers", 0x10900u, nullptr, 0);
    declare("Sb_Custom", 0x10405u, pKey0, 1, 0);
    declare("Sb_EffectCode", 0x10005u, pKey0, 11, 1);
    declare("m_VsEffectAttribute", 0x10u, m_ConstantBlock.m_VsEffectAttribute);
    declare("m_PsEffectAttribute", 0x10u, m_ConstantBlock.m_PsEffectAttribute);
    declare("Specular", 0x900u, nullptr);
    declare("m_fSpecularPower", 0x7u, &m_ConstantBlock.m_Constants[1]);
    declare("m_fSpecularMul", 0x7u, &m_ConstantBlock.m_Constants[0]);
    declare("BRDFCode", 0x10005u, &m_Key.m_auiWords[6], 4, 16);
    declare("Particle", 0x900u, nullptr);
    // Four bits could hold 0 to 15, so the limits 0 to 5 are set to match the six names.
    if (OvAttribute* pParticle = declare("ParticleType", 0x10705u, &m_uiParticleWord, 4, 0))
    {
        pParticle->m_Type.m_fStep = 1.0f;
        pParticle->m_Type.m_fCoarseStep = 1.0f;
        pParticle->m_Type.m_Min = 0;
        pParticle->m_Type.m_Max = 5;
        choices(pParticle, g_apcMaterialParticleNames, 6);
    }
    declare("Texture Stages", 0x50005u, &m_Stages.m_uiCount, 0);
    declare("LayeredTexture", 0x10900u, nullptr, 0);
    for (int i = 0; i < 8; ++i)
    {
        char acName[32];
        std::snprintf(acName, sizeof(acName), "LayeredTextureAlpha_%d", i);
        declare(acName, 0x307u, &m_afLayeredTextureAlpha[i], 1, -1, true);
    }
}

OvDefMaterialNode* OvDefMaterialNode::Duplicate()
{
    OvMaterialManager* pManager = OvMaterialManager::Get();
    if (!pManager)
        return nullptr;
    // CopyTo ignores a null target, so a null from the manager is passed on to the caller. The
    // copy shares the stage textures.
    OvDefMaterialNode* pCopy = pManager->CreateMaterial();
    CopyTo(pCopy);
    return pCopy;
}
