/*
 * Carries a cube environment map from its stored chunk to a definition and on to scene instances.
 * The registered reader fills an OvDefCubeEnvHeader from the image record, CreateDefNode copies
 * those settings into a new definition listed by the entity manager, and CreateInstance makes a
 * node that starts with the definition's scattering and update mode. Unlike an area, it keeps the
 * stored transform and animator channel.
 */
#include "render/OvDefCubeEnvNode.h"

#include <cstring>

#include "core/OV_RTTI.h"
#include "render/OvEntityManager.h"
#include "render/OvSgCubeEnvNode.h"
#include "runtime/OvDefImage.h"

// Not stored in images; the size is the class's recorded object size.
static constexpr uint32_t OV_DEF_CUBE_ENV_NODE_OBJECT_SIZE = 640;

OV_RTTI OvDefCubeEnvNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefCubeEnvNode", &OvDefEntityNode::s_Rtti,
                                 OvMakeClassId("OCVD"), 0, OV_DEF_CUBE_ENV_NODE_OBJECT_SIZE,
                                 &OvEntityManager::s_pInstance, &OvNewObject<OvDefCubeEnvNode>);
OV_RTTI OvDefCubeEnvHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefCubeEnvHeader", &OvChunkHeaderBase::s_Rtti,
                                   OvMakeClassId("OCVH"), 0, OV_DEF_CUBE_ENV_HEADER_STORED_SIZE,
                                   &OvEntityManager::s_pInstance, &OvNewObject<OvDefCubeEnvHeader>);

namespace
{
bool ReadCubeEnvHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                             OvImageCheck& rCheck)
{
    // The chunk points at no further records that need checking, so the shared reader does the
    // whole job and calls ReadStoredSettings through the member pointer.
    return OvReadImageRecord(pObject, block, uiOffset, rCheck, "cube map chunk",
                             &OvDefCubeEnvHeader::ReadStoredSettings);
}

// Registration happens as a side effect of initialising this flag, before an image can be read
// through it.
const bool g_bCubeEnvHeaderRegistered =
    (OvRegisterImageRecordFunction(&OvDefCubeEnvHeader::s_Rtti, &ReadCubeEnvHeaderRecord), true);
}  // namespace

// --- OvDefCubeEnvNode --------------------------------------------------------------------------

OvDefCubeEnvNode::OvDefCubeEnvNode() = default;
OvDefCubeEnvNode::~OvDefCubeEnvNode() = default;

void OvDefCubeEnvNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // Derived classes answer another record from GetRtti and are left out, so they do not change
    // this class's icons.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = "Icons/OvCubeEnvNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvCubeEnvNode.bmp";
}

OvSgNode* OvDefCubeEnvNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    OvSgCubeEnvNode* pCube = new OvSgCubeEnvNode;
    // The caller owns this reference and must release it.
    pCube->AddRef();
    Instantiate(pCube, uiId, pcName, pParent, 1, 1);
    InitInstance(pCube, m_iAnimatorControlChannelIndex);
    pCube->m_State.m_Scatter = m_Scatter;
    // Current and next mode start equal, so a new instance begins with no change of mode between
    // them.
    pCube->m_uiUpdateMode = GetUpdateMode();
    pCube->m_uiNextMode = GetUpdateMode();
    return pCube;
}

// --- OvDefCubeEnvHeader -------------------------------------------------------------------------

OvDefCubeEnvHeader::OvDefCubeEnvHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    m_uiVersion = 0;
    m_uiObjectSize = OV_DEF_CUBE_ENV_HEADER_STORED_SIZE;
    m_cDefClassId = OvDefCubeEnvNode::s_Rtti.GetClassId();
    m_Fog = OvFogBlock();
    m_Fog.FogColour = OvfRGBA();
}

OvDefCubeEnvHeader::~OvDefCubeEnvHeader()
{
    OvNodeBase::Release(m_pNodeReference);
    m_pNodeReference = nullptr;
}

void OvDefCubeEnvHeader::ReadStoredSettings(const OvDefCubeEnvHeaderRecord& r)
{
    ReadStoredWords(r.m_Base);
    m_uiTransformFlags = r.m_uiTransformFlags;
    m_iAnimatorChannel = r.m_iAnimatorChannel;
    // Copies all 16 floats in one go, which relies on the matrix storing its rows one after
    // another in the record's order.
    std::memcpy(&m_LocalToWorld.m[0][0], r.m_afLocalMatrix, sizeof(r.m_afLocalMatrix));
    std::memcpy(m_afCameraValues, r.m_afCameraValues, sizeof(m_afCameraValues));
    m_Lod.m_iIndex = r.m_iLodIndex;
    for (int i = 0; i < 4; ++i)
        m_Lod.m_afDistances[i] = r.m_afLodDistances[i];
    m_Lod.m_uiWord = r.m_uiLodWord;
    // The first four floats are near, far, min and max; the last four are the colour's r, g, b and
    // a.
    m_Fog = OvFogBlock{r.m_afFog[0], r.m_afFog[1], r.m_afFog[2], r.m_afFog[3],
                       OvfRGBA(r.m_afFog[4], r.m_afFog[5], r.m_afFog[6], r.m_afFog[7])};
    m_uiModeWord = r.m_uiModeWord;
    m_Scatter = ReadStoredScatter(r.m_Scatter);
}

OvDefNode* OvDefCubeEnvHeader::CreateDefNode()
{
    OvDefCubeEnvNode* pDef = new OvDefCubeEnvNode;
    // Names the base version so that its step runs whatever the derived classes override.
    pDef->OvNodeBase::CreateRuntimeData();

    CopyFlagsKeepingLifeState(pDef);
    NameListAndBind(pDef, OvEntityManager::Get());

    pDef->m_uiOvDefTransformFlags = m_uiTransformFlags;
    pDef->m_LocalToWorld = m_LocalToWorld;
    pDef->m_iAnimatorControlChannelIndex = m_iAnimatorChannel;
    std::memcpy(pDef->m_afCameraValues, m_afCameraValues, sizeof(m_afCameraValues));
    pDef->m_Lod = m_Lod;
    pDef->m_Fog = m_Fog;
    pDef->m_Scatter = m_Scatter;
    // The word is copied whole because it packs two values: 0xF3 holds mode 3 in bits 0-2 and,
    // shifted down by 3, a rate of 30 renders per second.
    pDef->m_uiModeWord = m_uiModeWord;
    // Added with OR after CopyFlagsKeepingLifeState has run, so the mark joins the flags already
    // there.
    pDef->m_uiExtFlags |= OV_CUBE_ENV_DEF_EXT;
    return pDef;
}
