/*
 * Builds placed definitions from their stored chunks and makes the scene instances of locators. A
 * chunk's fields come in through ReadStoredSettings; CreateDefNode then makes the node,
 * ListAndPlace names, lists and places it, and OnLoaded closes the sequence. The registration at
 * the top ties the record function to the header class, so it has to run before an image with such
 * chunks is read.
 */
#include "render/OvDefLocatorNode.h"

#include <cstring>

#include "core/OV_RTTI.h"
#include "render/OvEntityManager.h"
#include "render/OvPvsRecords.h"
#include "render/OvRenderSceneClasses.h"
#include "render/OvSgLocatorNode.h"
#include "runtime/OvDefImage.h"

OV_RTTI OvDefLocatorHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefLocatorHeader", &OvChunkHeaderBase::s_Rtti,
                                   OvMakeClassId("OODH"), 0, OV_DEF_PLACED_HEADER_STORED_SIZE,
                                   &OvEntityManager::s_pInstance, &OvNewObject<OvDefLocatorHeader>);
OV_RTTI OvDefLocatorNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefLocatorNode", &OvDefTransformNode::s_Rtti,
                                 OvMakeClassId("OODN"), 0, OV_PLACED_DEF_STORED_SIZE, &OvEntityManager::s_pInstance,
                                 &OvNewObject<OvDefLocatorNode>);

namespace
{
// The comma expression yields true whatever the registration does; the constant exists so that the
// call runs during static initialisation.
const bool g_bLocatorHeaderRegistered =
    (OvRegisterImageRecordFunction(&OvDefLocatorHeader::s_Rtti, &OvReadPlacedHeaderRecord), true);
}  // namespace

// --- OvDefPlacedHeaderBase ----------------------------------------------------------------------

bool OvReadPlacedHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                              OvImageCheck& rCheck)
{
    return OvReadImageRecord(pObject, block, uiOffset, rCheck, "placed chunk",
                             &OvDefPlacedHeaderBase::ReadStoredSettings);
}

void OvDefPlacedHeaderBase::ReadStoredSettings(const OvDefPlacedHeaderRecord& record)
{
    m_uiTransformFlags = record.m_uiTransformFlags;
    m_iAnimatorChannel = record.m_iAnimatorChannel;
    std::memcpy(m_LocalToWorld.m, record.m_afLocalMatrix, sizeof(record.m_afLocalMatrix));
}

void OvDefPlacedHeaderBase::InitPlacedHeader(const OV_RTTI& headerRecord, const OV_RTTI& defRecord)
{
    m_cClassId = headerRecord.GetClassId();
    m_uiVersion = 0;
    // This is the size of the stored record, not sizeof of this class.
    m_uiObjectSize = OV_DEF_PLACED_HEADER_STORED_SIZE;
    m_cDefClassId = defRecord.GetClassId();
}

void OvDefPlacedHeaderBase::ListAndBind(OvDefTransformNode* pDef)
{
    pDef->CreateRuntimeData();
    CopyFlagsKeepingLifeState(pDef);
    // No manager is passed here because the listing is done by AddDefNode below. Without an entity
    // manager the definition is still built and bound, but stays unlisted.
    NameListAndBind(pDef, nullptr);
    // Placed definitions go in front of the entity manager's list.
    if (OvEntityManager* pManager = OvEntityManager::Get())
        pManager->AddDefNode(pDef);
}

void OvDefPlacedHeaderBase::ListAndPlace(OvDefTransformNode* pDef)
{
    // The chunk's values are written after this call, so they replace whatever the shared steps
    // left in these three fields.
    ListAndBind(pDef);
    pDef->m_uiOvDefTransformFlags = m_uiTransformFlags;
    pDef->m_iAnimatorControlChannelIndex = m_iAnimatorChannel;
    pDef->m_LocalToWorld = m_LocalToWorld;
}

// --- Locators -------------------------------------------------------------------------------------

OvDefLocatorHeader::OvDefLocatorHeader()
{
    InitPlacedHeader(s_Rtti, OvDefLocatorNode::s_Rtti);
}

OvDefNode* OvDefLocatorHeader::CreateDefNode()
{
    auto* pDef = new OvDefLocatorNode;
    ListAndPlace(pDef);
    // OnLoaded comes last so that it sees the final flags, channel and matrix.
    pDef->OnLoaded();
    return pDef;
}

void OvDefLocatorNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // Only a node whose run-time class is exactly this one passes; a derived class leaves the
    // icons alone. The icons sit in the static class record, so one call sets them for the whole
    // class.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = OV_LOCATOR_ICON;
    s_Rtti.m_pcIcon2 = OV_LOCATOR_ICON;
}

OvSgNode* OvDefLocatorNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pLocator = new OvSgLocatorNode;
    Instantiate(pLocator, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pLocator, m_iAnimatorControlChannelIndex);
    pLocator->AddRef();
    return pLocator;
}
