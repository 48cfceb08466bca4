/*
 * Turns a loaded chunk header into a live definition. ReadStoredWords fills the plain fields from
 * the stored record, and the text setters fill the owned name and tag. CreateDefNode then finds
 * the class through the application's manager lookup, creates the node, and uses the two protected
 * steps to copy flags and to name, link and bind it. Those fields must therefore be filled before
 * CreateDefNode runs.
 */
#include "core/OvChunkHeaderBase.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttributeChunk.h"
#include "core/OvChunkHeaderRecord.h"
#include "core/OvDefNode.h"
#include "core/OvManagerBase.h"
#include "core/OvSgManager.h"

OV_RTTI OvChunkHeaderBase::s_Rtti(OV_CLASS_KIND_HEADER, "OvChunkHeaderBase", nullptr, OvMakeClassId("OCHB"), 0,
                                  OV_CHUNK_HEADER_STORED_SIZE, &OvSgManager::s_pInstance,
                                  &OvNewObject<OvChunkHeaderBase>);

namespace
{
// Frees the old text before copying the new one, so pcText must not point into the field's current
// text. The field is null after a null pcText or a failed allocation.
void ReplaceText(char*& rpcField, const char* pcText)
{
    std::free(rpcField);
    rpcField = nullptr;
    if (!pcText)
        return;
    const size_t uiSize = std::strlen(pcText) + 1;
    rpcField = static_cast<char*>(std::malloc(uiSize));
    if (rpcField)
        std::memcpy(rpcField, pcText, uiSize);
}
}  // namespace

OvChunkHeaderBase::OvChunkHeaderBase() = default;

OvChunkHeaderBase::~OvChunkHeaderBase()
{
    ReplaceText(m_pcName, nullptr);
    ReplaceText(m_pcTag, nullptr);
}

OvNodeBase* OvChunkHeaderBase::GetManager() const
{
    // GetRtti is virtual, so a derived header that replaces it gets its own record's manager and
    // flags from these base methods.
    const OV_RTTI* pRecord = GetRtti();
    if (!pRecord || !pRecord->m_ppManagerSlot)
        return nullptr;
    // The record holds the address of the manager pointer, so the answer is whatever manager
    // stands there at the time of the call, possibly null.
    return *pRecord->m_ppManagerSlot;
}

int32_t OvChunkHeaderBase::GetClassFlagA() const
{
    const OV_RTTI* pRecord = GetRtti();
    return pRecord ? pRecord->m_iClassFlagA : 0;
}

int32_t OvChunkHeaderBase::GetClassFlagB() const
{
    const OV_RTTI* pRecord = GetRtti();
    return pRecord ? pRecord->m_iClassFlagB : 0;
}

void OvChunkHeaderBase::SetNameText(const char* pcName)
{
    ReplaceText(m_pcName, pcName);
}

void OvChunkHeaderBase::SetTagText(const char* pcTag)
{
    ReplaceText(m_pcTag, pcTag);
}

void OvChunkHeaderBase::ReadStoredWords(const OvChunkHeaderRecord& record)
{
    m_cClassId = record.m_cClassId;
    m_uiVersion = record.m_uiVersion;
    m_uiObjectWord = record.m_uiObjectWord;
    m_uiObjectSize = record.m_uiObjectSize;
    m_cDefClassId = record.m_cDefClassId;
    m_uiDataOffset = record.m_uiDataOffset;
    m_uiWord48 = record.m_uiWord48;
    m_iParentIndex = record.m_iParentIndex;
    m_uiBaseFlags = record.m_uiBaseFlags;
    m_uiExtFlags = record.m_uiExtFlags;
    // Joins the two 32-bit halves: low 2 and high 1 give 0x100000002.
    m_uiSlot64 = uint64_t(record.m_Slot64.m_uiValue) | (uint64_t(record.m_Slot64.m_uiHigh) << 32);
    m_uiMask = record.m_uiMask;
    m_uiWord100 = record.m_uiWord100;
}

OvDefNode* OvChunkHeaderBase::CreateDefNode()
{
    OvApplicationInterface* pApp = OvGetApplication();
    OvManagerBase* pManager = pApp ? pApp->FindManagerOfClassId(m_cDefClassId) : nullptr;
    if (!pManager)
        return nullptr;
    OV_RTTI* pRecord = pManager->FindClassOfId(m_cDefClassId);
    // Only a definition class can stand behind a header: building an instance or
    // a manager here would leave a node listed that nothing refers to.
    if (!pRecord || !OV_RTTI::IsKindOfByName(pRecord, "OvDefNode"))
        return nullptr;
    OvNodeBase* pNode = CreateNodeOfClass(pRecord->GetHeader(), 1);
    OvDefNode* pDef = dynamic_cast<OvDefNode*>(pNode);
    if (!pDef)
        return nullptr;

    // Made through its class, the definition is listed already.
    CopyFlagsKeepingLifeState(pDef);
    // No manager is passed, because NameListAndBind would append the definition a second time.
    NameListAndBind(pDef, nullptr);
    // Comes last, so that OnLoaded finds flags, name, tag, header link and attribute chunks in
    // place.
    pDef->OnLoaded();
    return pDef;
}

void OvChunkHeaderBase::CopyFlagsKeepingLifeState(OvDefNode* pDef) const
{
    if (m_uiBaseFlags & Bnf_FromFile)
        std::fprintf(stderr, "chunk header %s: its stored FromFile flag is ignored; the loader decides it\n",
                     m_pcName ? m_pcName : "NoName");
    // Outside the protected bits the header's word replaces the definition's, so a flag set during
    // construction is lost unless the header carries it too. FromFile keeps the definition's own
    // value whichever way the header has it.
    pDef->m_uiBaseFlags = (m_uiBaseFlags & ~Bnf_FromFile) | (pDef->m_uiBaseFlags & Bnf_FromFile);
    pDef->m_uiExtFlags = (m_uiExtFlags & ~Bnf_LifeStateExt) | (pDef->m_uiExtFlags & Bnf_LifeStateExt);
}

void OvChunkHeaderBase::NameListAndBind(OvDefNode* pDef, OvManagerBase* pManager)
{
    pDef->SetName(m_pcName);
    pDef->SetTag(m_pcTag);
    if (pManager)
        pManager->AppendDefNode(pDef);

    m_pDefNode = pDef;
    pDef->SetChunkHeader(this);

    // Without chunks the definition's own list pointer is left alone and the application is not
    // told of it.
    if (m_pAttributeChunks)
    {
        // The header keeps its pointer as well, but its destructor frees only the two texts, so
        // the list survives the header.
        pDef->m_pAttributeChunks = m_pAttributeChunks;
        BindAttributeChunks(m_pAttributeChunks, pDef, 1);
        if (OvApplicationInterface* pApp = OvGetApplication())
            pApp->RegisterDefNode(pDef);
    }
}
