#include "world/OvDefSceneNode.h"

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttributeChunk.h"
#include "runtime/OvDefImage.h"
#include "world/OvSceneGraphManager.h"

static constexpr uint32_t OV_DEF_SCENE_NODE_STORED_SIZE = 352;

OV_RTTI OvDefSceneNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefSceneNode", &OvDefNode::s_Rtti, OvMakeClassId("OSDN"), 0,
                               OV_DEF_SCENE_NODE_STORED_SIZE, &OvSceneGraphManager::s_pInstance,
                               &OvNewObject<OvDefSceneNode>);
OV_RTTI OvDefSceneHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefSceneHeader", &OvChunkHeaderBase::s_Rtti,
                                 OvMakeClassId("OSDH"), 0, OV_DEF_SCENE_HEADER_STORED_SIZE,
                                 &OvSceneGraphManager::s_pInstance, &OvNewObject<OvDefSceneHeader>);

namespace
{
bool ReadSceneHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                           OvImageCheck& rCheck)
{
    return OvReadImageRecord(pObject, block, uiOffset, rCheck, "scene header", &OvDefSceneHeader::ReadStoredSettings);
}

const bool g_bSceneHeaderRegistered =
    (OvRegisterImageRecordFunction(&OvDefSceneHeader::s_Rtti, &ReadSceneHeaderRecord), true);
}  // namespace

void CopySceneSettings(const OvFogBlock& fogIn, const OvScatterBlock& scatterIn, OvFogBlock& rFog,
                       OvScatterBlock& rScatter)
{
    rFog = fogIn;
    rScatter = scatterIn;
    rScatter.RaylieghScatter.w = 0.0f;
    rScatter.MieScatter.w = 0.0f;
}

OvDefSceneNode::OvDefSceneNode() = default;
OvDefSceneNode::~OvDefSceneNode() = default;

void OvDefSceneNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    DeclareSceneSettings(pRoot, m_Fog, m_Scatter);
}

OvSgNode* OvDefSceneNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    OvSgSceneNode* pScene = new OvSgSceneNode;
    Instantiate(pScene, uiId, pcName, pParent, bWithChildren, 1);
    CopySceneSettings(m_Fog, m_Scatter, pScene->m_Fog, pScene->m_Scatter);
    pScene->m_uiExtFlags &= ~Bnf_WorldChanged;
    pScene->AddRef();
    return pScene;
}

OvDefSceneHeader::OvDefSceneHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    m_uiVersion = 0;
    m_uiObjectSize = OV_DEF_SCENE_HEADER_STORED_SIZE;
}

void OvDefSceneHeader::ReadStoredSettings(const OvDefSceneHeaderRecord& r)
{
    ReadStoredWords(r.m_Base);
    m_Fog.FogNear = r.m_fFogNear;
    m_Fog.FogFar = r.m_fFogFar;
    m_Fog.FogMin = r.m_fFogMin;
    m_Fog.FogMax = r.m_fFogMax;
    m_Fog.FogColour = OvfRGBA(r.m_afFogColour[0], r.m_afFogColour[1], r.m_afFogColour[2], r.m_afFogColour[3]);
    m_Scatter.RaylieghHeight = r.m_fRaylieghHeight;
    m_Scatter.MieHeight = r.m_fMieHeight;
    m_Scatter.SunIntensity = r.m_fSunIntensity;
    m_Scatter.DepthMultiplier = r.m_fDepthMultiplier;
    m_Scatter.RaylieghScatter =
        OvVector3(r.m_afRaylieghScatter[0], r.m_afRaylieghScatter[1], r.m_afRaylieghScatter[2]);
    m_Scatter.MieScatter = OvVector3(r.m_afMieScatter[0], r.m_afMieScatter[1], r.m_afMieScatter[2]);
    m_Scatter.MieScatterParams = OvVector4(r.m_afMieScatterParams[0], r.m_afMieScatterParams[1],
                                           r.m_afMieScatterParams[2], r.m_afMieScatterParams[3]);
}

OvDefNode* OvDefSceneHeader::CreateDefNode()
{
    OvDefSceneNode* pDef = new OvDefSceneNode;
    pDef->CreateRuntimeData();
    pDef->SetName(m_pcName);
    pDef->SetTag(m_pcTag);
    if (OvSceneGraphManager* pManager = OvSceneGraphManager::Get())
        pManager->AppendDefNode(pDef);
    CopySceneSettings(m_Fog, m_Scatter, pDef->m_Fog, pDef->m_Scatter);
    m_pDefNode = pDef;
    pDef->SetChunkHeader(this);
    if (m_pAttributeChunks)
    {
        pDef->m_pAttributeChunks = m_pAttributeChunks;
        BindAttributeChunks(m_pAttributeChunks, pDef, 1);
        if (OvApplicationInterface* pApp = OvGetApplication())
            pApp->RegisterDefNode(pDef);
    }
    return pDef;
}
