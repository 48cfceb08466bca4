/*
 * Builds template definitions from stored chunk headers. ReadStoredWords and
 * SetTemplateNodeNameText fill the header, then CreateDefNode passes those values to a new
 * definition listed by the template manager. Both must therefore run before CreateDefNode.
 */
#include "core/OvDefTemplateHeader.h"

#include <cstdlib>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvDefTemplateHeaderRecord.h"
#include "core/OvDefTemplateNode.h"
#include "core/OvTemplateBase.h"
#include "core/OvTemplateManager.h"

OV_RTTI OvDefTemplateHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefTemplateHeader", &OvChunkHeaderBase::s_Rtti,
                                    OvMakeClassId("OTEH"), 0, OV_DEF_TEMPLATE_HEADER_STORED_SIZE,
                                    &OvTemplateManager::s_pInstance, &OvNewObject<OvDefTemplateHeader>);

OvDefTemplateHeader::OvDefTemplateHeader()
{
    // Replaces the base constructor's class header values, so a new header carries this class's
    // id, version and object size.
    const OvClassHeader& header = *s_Rtti.GetHeader();
    m_cClassId = header.m_cClassId;
    m_uiVersion = header.m_uiVersion;
    m_uiObjectSize = header.m_uiObjectSize;
}

OvDefTemplateHeader::~OvDefTemplateHeader()
{
    SetTemplateNodeNameText(nullptr);
}

void OvDefTemplateHeader::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_TEMPLATE_ICON;
    s_Rtti.m_pcIcon2 = OV_TEMPLATE_ICON;
}

void OvDefTemplateHeader::SetTemplateNodeNameText(const char* pcName)
{
    // The old copy is freed first, so pcName must not point into it.
    std::free(m_pcTemplateNodeName);
    m_pcTemplateNodeName = nullptr;
    if (!pcName)
        return;
    // Counts the terminating NUL, so "abc" takes 4 bytes. If the allocation fails, the name stays
    // null, as if none were given.
    const size_t uiSize = std::strlen(pcName) + 1;
    m_pcTemplateNodeName = static_cast<char*>(std::malloc(uiSize));
    if (m_pcTemplateNodeName)
        std::memcpy(m_pcTemplateNodeName, pcName, uiSize);
}

void OvDefTemplateHeader::ReadStoredWords(const OvDefTemplateHeaderRecord& record)
{
    OvChunkHeaderBase::ReadStoredWords(record.m_Header);
    m_uiTemplateManagerTypeId = record.m_uiTemplateManagerTypeId;
    m_uiReserved = record.m_uiReserved;
}

OvDefNode* OvDefTemplateHeader::CreateDefNode()
{
    // Without its manager nothing would hold the definition.
    OvTemplateManager* pManager = OvTemplateManager::Get();
    if (!pManager)
        return nullptr;
    OvDefTemplateNode* pDef = new OvDefTemplateNode;
    // The class header words, as every definition made through its class gets them.
    pDef->CreateRuntimeData();
    CopyFlagsKeepingLifeState(pDef);
    // Set before NameListAndBind applies the attribute chunks, so a chunk that carries the manager
    // id or source name replaces the header's value.
    pDef->m_uiTemplateManagerTypeId = m_uiTemplateManagerTypeId;
    pDef->m_TemplateNodeName = m_pcTemplateNodeName;
    NameListAndBind(pDef, pManager);
    pDef->OnLoaded();
    return pDef;
}
