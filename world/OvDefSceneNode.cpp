/*
 * Carries a scene's fog and scattering settings from a stored image record to a header, from there
 * to a definition, and from the definition to each scene instance. ReadStoredSettings fills the
 * header, CreateDefNode makes the definition and CreateInstance the scene. The last two steps go
 * through CopySceneSettings, so they share its handling of the fourth vector floats.
 */
#include "world/OvDefSceneNode.h"

#include "core/OV_RTTI.h"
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

// Runs during static initialisation. The comma expression yields true whatever the registration
// call returns, so the flag itself says nothing about success.
const bool g_bSceneHeaderRegistered =
    (OvRegisterImageRecordFunction(&OvDefSceneHeader::s_Rtti, &ReadSceneHeaderRecord), true);
}  // namespace

void CopySceneSettings(const OvFogBlock& fogIn, const OvScatterBlock& scatterIn, OvFogBlock& rFog,
                       OvScatterBlock& rScatter)
{
    rFog = fogIn;
    rScatter = scatterIn;
    // Scattering of (0.1, 0.2, 0.3, 5) arrives as (0.1, 0.2, 0.3, 0); the source block stays
    // unchanged.
    rScatter.RaylieghScatter.w = 0.0f;
    rScatter.MieScatter.w = 0.0f;
}

OvDefSceneNode::OvDefSceneNode() = default;
OvDefSceneNode::~OvDefSceneNode() = default;

void OvDefSceneNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The exact class is required: a derived class with its own record gets no scene attributes
    // from here.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    DeclareSceneSettings(pRoot, m_Fog, m_Scatter);
}

OvSgNode* OvDefSceneNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    OvSgSceneNode* pScene = new OvSgSceneNode;
    Instantiate(pScene, uiId, pcName, pParent, bWithChildren, 1);
    CopySceneSettings(m_Fog, m_Scatter, pScene->m_Fog, pScene->m_Scatter);
    // Cleared after Instantiate and the copy, so a flag raised during set-up does not remain on
    // the new scene.
    pScene->m_uiExtFlags &= ~Bnf_WorldChanged;
    pScene->AddRef();
    return pScene;
}

OvDefSceneHeader::OvDefSceneHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    m_uiVersion = 0;
    // The size of the stored record, not sizeof of this object.
    m_uiObjectSize = OV_DEF_SCENE_HEADER_STORED_SIZE;
}

void OvDefSceneHeader::ReadStoredSettings(const OvDefSceneHeaderRecord& r)
{
    ReadStoredWords(r.m_Base);
    m_Fog = OvFogBlock{r.m_fFogNear, r.m_fFogFar, r.m_fFogMin, r.m_fFogMax,
                       OvfRGBA(r.m_afFogColour[0], r.m_afFogColour[1], r.m_afFogColour[2], r.m_afFogColour[3])};
    m_Scatter = ReadStoredScatter(r.m_Scatter);
}

OvDefNode* OvDefSceneHeader::CreateDefNode()
{
    OvDefSceneNode* pDef = new OvDefSceneNode;
    pDef->CreateRuntimeData();
    // The settings are in place before the definition is named, listed and bound.
    CopySceneSettings(m_Fog, m_Scatter, pDef->m_Fog, pDef->m_Scatter);
    NameListAndBind(pDef, OvSceneGraphManager::Get());
    return pDef;
}
