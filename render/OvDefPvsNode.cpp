/*
 * Builds PVS marker definitions from the placed chunk shared with locators. The header's
 * constructor and record function come from that shared code; only the meaning of the chunk's
 * first word differs, and CreateDefNode handles that.
 */
#include "render/OvDefPvsNode.h"

#include "core/OV_RTTI.h"
#include "render/OvEntityManager.h"
#include "render/OvPvsRecords.h"
#include "render/OvRenderSceneClasses.h"
#include "runtime/OvDefImage.h"

OV_RTTI OvDefPvsHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefPvsHeader", &OvChunkHeaderBase::s_Rtti,
                               OvMakeClassId("OPVH"), 0, OV_DEF_PLACED_HEADER_STORED_SIZE,
                               &OvEntityManager::s_pInstance, &OvNewObject<OvDefPvsHeader>);
OV_RTTI OvDefPvsNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefPvsNode", &OvDefTransformNode::s_Rtti, OvMakeClassId("OPVN"),
                             0, OV_PLACED_DEF_STORED_SIZE, &OvEntityManager::s_pInstance,
                             &OvNewObject<OvDefPvsNode>);

namespace
{
const bool g_bPvsHeaderRegistered =
    (OvRegisterImageRecordFunction(&OvDefPvsHeader::s_Rtti, &OvReadPlacedHeaderRecord), true);
}  // namespace

OvDefPvsHeader::OvDefPvsHeader()
{
    InitPlacedHeader(s_Rtti, OvDefPvsNode::s_Rtti);
}

OvDefNode* OvDefPvsHeader::CreateDefNode()
{
    auto* pDef = new OvDefPvsNode;
    // ListAndPlace would not do here: it would store the marker word as transform flags. So the
    // matrix and the word are copied by hand, and the animator channel is left out.
    ListAndBind(pDef);
    pDef->m_LocalToWorld = m_LocalToWorld;
    pDef->Active = m_uiTransformFlags;
    // Runs once the matrix and marker word are in place.
    pDef->OnLoaded();
    return pDef;
}

void OvDefPvsNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = OV_LOCATOR_ICON;
    s_Rtti.m_pcIcon2 = OV_LOCATOR_ICON;
}
