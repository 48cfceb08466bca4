/*
 * Lets a light be placed through a template: a stored header creates a definition, the definition
 * creates scene instances, and an instance stands in for a light that another manager owns. The
 * definition carries a manager type id and a node name, and CreateInstance derives from them the
 * name its instance will look for. The instance finds that light during Update, keeps it, and
 * appends it to the light list of the nearest render node above it. Name and type id must
 * therefore be set before instances are made.
 */
#include "render/light/OvLightTemplateNodes.h"

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvDefTemplateHeaderRecord.h"
#include "core/OvManagerBase.h"
#include "render/OvSgRenderNode.h"
#include "render/light/OvLightManager.h"
#include "render/light/OvSgLightNode.h"

// The address of the manager's instance pointer is registered rather than its value, so the
// manager need not exist yet when these statics are built.
OV_RTTI OvDefLightTemplateHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefLightTemplateHeader",
                                         &OvDefTemplateHeader::s_Rtti, OvMakeClassId("OLLH"), 0,
                                         OV_DEF_TEMPLATE_HEADER_STORED_SIZE, &OvLightManager::s_pInstance,
                                         &OvNewObject<OvDefLightTemplateHeader>);
OV_RTTI OvDefLightTemplateNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefLightTemplateNode", &OvDefTemplateNode::s_Rtti,
                                       OvMakeClassId("OLLD"), 0, OV_DEF_TEMPLATE_NODE_STORED_SIZE,
                                       &OvLightManager::s_pInstance, &OvNewObject<OvDefLightTemplateNode>);
OV_RTTI OvSgLightTemplateNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgLightTemplateNode", &OvSgTemplateNode::s_Rtti,
                                      OvMakeClassId("OLLS"), 0, OV_SG_TEMPLATE_NODE_STORED_SIZE,
                                      &OvLightManager::s_pInstance, &OvNewObject<OvSgLightTemplateNode>);

// --- OvDefLightTemplateHeader ------------------------------------------------------------------

OvDefLightTemplateHeader::OvDefLightTemplateHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    m_cDefClassId = OvDefLightTemplateNode::s_Rtti.GetClassId();
}

OvDefNode* OvDefLightTemplateHeader::CreateDefNode()
{
    auto* pDef = new OvDefLightTemplateNode;
    // The header's flags replace the trigger bits of the new node, while its other default flags
    // stay set.
    pDef->m_uiBaseFlags = (pDef->m_uiBaseFlags & ~Bnf_TriggerMask) | m_uiBaseFlags;
    pDef->m_uiTemplateManagerTypeId = m_uiTemplateManagerTypeId;
    pDef->m_TemplateNodeName = m_pcTemplateNodeName;
    // The flags, type id and name are filled in first, so the node is complete when it is bound
    // and OnLoaded runs.
    NameListAndBind(pDef, OvLightManager::Get());
    pDef->OnLoaded();
    return pDef;
}

// --- OvDefLightTemplateNode --------------------------------------------------------------------

OvSgNode* OvDefLightTemplateNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                 int bWithChildren)
{
    auto* pInstance = new OvSgLightTemplateNode;
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    OvApplicationInterface* pApp = OvGetApplication();
    if (OvManagerBase* pManager = pApp ? pApp->FindManagerOfClassId(m_uiTemplateManagerTypeId) : nullptr)
    {
        const char* pcSource = m_TemplateNodeName.GetCString();
        OvNodeBase* pFound = pManager->FindDefNodeByName(pcSource ? pcSource : "");
        OvNodeBase* pOld = m_pTemplateSource;
        // Stores the new source before releasing the old one. When the name is not found, the
        // source becomes null.
        m_pTemplateSource = pFound;
        OvNodeBase::Release(pOld);
        pInstance->m_TemplateNodeName = m_TemplateNodeName;
        // A source named "Lamp" gives the instance the target name "Lamp:0", which Update looks up
        // among the scene nodes.
        pInstance->m_TemplateNodeName.AppendCString(":0");
    }
    pInstance->AddRef();
    return pInstance;
}

// --- OvSgLightTemplateNode ---------------------------------------------------------------------

void OvSgLightTemplateNode::Update()
{
    // The lookup is repeated on later updates until the light exists, so creation order does not
    // matter; after that the stored pointer is used.
    if (!m_pTemplateSource)
    {
        auto* pDef = dynamic_cast<OvDefLightTemplateNode*>(GetDefinition());
        OvApplicationInterface* pApp = OvGetApplication();
        OvManagerBase* pManager =
            pDef && pApp ? pApp->FindManagerOfClassId(pDef->m_uiTemplateManagerTypeId) : nullptr;
        if (pManager)
        {
            const char* pcTarget = m_TemplateNodeName.GetCString();
            OvSgNode* pFound = pManager->FindSgNodeByName(pcTarget ? pcTarget : "");
            // A node of another kind under the light's name is no light to register.
            if (pFound && dynamic_cast<OvSgLightNode*>(pFound))
                m_pTemplateSource = pFound;
            else
                OvNodeBase::Release(pFound);
        }
        if (!m_pTemplateSource)
            return;
    }
    OvSgNode* pRender = GetParent();
    // The direct parent is tried first, then the ancestors; without a render node above, the light
    // is not appended.
    if (pRender && !pRender->IsKindOf(&OvSgRenderNode::s_Rtti))
        pRender = FindParentOfClass(this, &OvSgRenderNode::s_Rtti);
    if (!pRender)
        return;
    // Appends once per Update that gets this far, with no check here for an entry already in the
    // list.
    pRender->m_Lights.Append(static_cast<void*>(m_pTemplateSource));
}
