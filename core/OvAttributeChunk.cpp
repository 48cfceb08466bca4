#include "core/OvAttributeChunk.h"

#include <cstdlib>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvDataTypeTable.h"
#include "core/OvNodeBase.h"
#include "core/OvString.h"

namespace
{
// A node pointer is stored as the name of its node.
bool IsTextCode(uint32_t uiCode)
{
    return uiCode == 3 || uiCode == ATTR_TYPE_STRING || uiCode == ATTR_TYPE_FILE_NAME ||
           uiCode == ATTR_TYPE_NODE_POINTER;
}

// Nodes are bound as the address of their root-class part, as the class records do.
void* NodeAddress(OvNodeBase* pNode)
{
    return static_cast<void*>(static_cast<OvDummyBaseClass*>(pNode));
}

// The first text of a text chunk, or null when the chunk holds no terminated text.
const char* ChunkText(const OvAttributeChunk& chunk)
{
    const char* pcText = static_cast<const char*>(chunk.GetData());
    if (!pcText || chunk.m_uiDataSize == 0 || !std::memchr(pcText, 0, chunk.m_uiDataSize))
        return nullptr;
    return pcText;
}

// A file name goes through the current project's folder: made relative, then
// resolved. A failed first step keeps the chunk's text, a failed second step the
// string's previous value.
void WriteFileName(OvString& rString, const char* pcText)
{
    if (pcText[0] == 0)
    {
        rString.AssignCString("");
    }
    else if (OvApplicationInterface* pApp = OvGetApplication())
    {
        char acRelative[OV_PROJECT_PATH_SIZE] = {};
        if (!pApp->MakeProjectRelativePath(pcText, acRelative))
        {
            rString.AssignCString(pcText);
        }
        else
        {
            acRelative[OV_PROJECT_PATH_SIZE - 1] = 0;
            char acResolved[OV_PROJECT_PATH_SIZE] = {};
            if (pApp->ResolveProjectPath(acRelative, acResolved))
            {
                acResolved[OV_PROJECT_PATH_SIZE - 1] = 0;
                rString.AssignCString(acResolved);
            }
        }
    }
    else
    {
        rString.AssignCString(pcText);
    }
    rString.MakeUnique();
}

// Writes a bound chunk's value (element 0) into the attribute's field of the node.
void WriteChunkValue(const OvAttributeChunk& chunk, OvAttribute& attribute, OvNodeBase* pNode)
{
    const uint32_t uiCode = chunk.GetTypeCode();
    attribute.BindToObject(NodeAddress(pNode));
    void* pValue = attribute.m_pValue;
    if (!pValue)
        return;
    const uint32_t uiElementSize = OvChunkElementSize(uiCode);
    if (uiElementSize != 0)
    {
        const void* pData = chunk.GetData();
        if (!pData || chunk.m_uiDataSize < uiElementSize)
            return;
        // A chunk may set the node's flag words (or one of their bits, which writes
        // the word), but not the bits the engine alone decides: whether the node
        // owns its texts, and where it stands in its life.
        const uint32_t uiBase = pNode->m_uiBaseFlags;
        const uint32_t uiExt = pNode->m_uiExtFlags;
        OvChunkEval::CopyValue(uiCode, pValue, pData);
        pNode->m_uiBaseFlags = (pNode->m_uiBaseFlags & ~Bnf_FromFile) | (uiBase & Bnf_FromFile);
        pNode->m_uiExtFlags = (pNode->m_uiExtFlags & ~Bnf_LifeStateExt) | (uiExt & Bnf_LifeStateExt);
        return;
    }
    if (!IsTextCode(uiCode))
        return;
    const char* pcText = ChunkText(chunk);
    if (!pcText)
        return;
    if (attribute.GetTypeCode() == ATTR_TYPE_NODE_POINTER)
    {
        // The named node may not be loaded yet: the loader fills the field when it resolves.
        OvDataTypeTable::AddPendingNodePointer(OvString(pcText), static_cast<OvNodeBase**>(pValue),
                                               static_cast<const void*>(pNode));
        return;
    }
    OvString& rString = *static_cast<OvString*>(pValue);
    switch (attribute.GetTypeCode())
    {
    case 3:
    case ATTR_TYPE_STRING:
        rString = OvString(pcText);
        break;
    case ATTR_TYPE_FILE_NAME:
        WriteFileName(rString, pcText);
        break;
    default:
        break;
    }
}

// Advances an animated chunk by the time step and writes element 0.
void EvaluateChunk(OvAttributeChunk& chunk, OvAttributeAnim& anim, float fTimeStep)
{
    const uint32_t n = anim.GetCount();
    if (n == 0 || !anim.GetTimes())
        return;
    float fTime = anim.m_fTime + fTimeStep;
    const float fLoop = anim.GetTime(0);
    if (fTime > fLoop)
        fTime -= fLoop;
    anim.m_fTime = fTime;
    if (n < 2)
        return;

    OvChunkEval::KeyPosition pos = OvChunkEval::SearchKeys(anim, fTime, anim.m_uiKeyIndex);
    const uint32_t uiCode = chunk.GetTypeCode();
    const uint32_t uiElementSize = OvChunkElementSize(uiCode);
    void* pData = chunk.GetData();
    if (uiElementSize == 0 || !pData || uint64_t(chunk.m_uiDataSize) < uint64_t(n) * uiElementSize)
        return;
    OvChunkEval::WriteKeyValue(uiCode, pData, pData, uiElementSize, pos, anim.IsStep());
}
}  // namespace

float OvAttributeAnim::GetTime(uint32_t i) const
{
    float f;
    std::memcpy(&f, static_cast<const uint8_t*>(GetTimes()) + size_t(i) * sizeof f, sizeof f);
    return f;
}

namespace OvChunkEval
{
KeyPosition SearchKeys(const OvAttributeAnim& anim, float fTime, uint32_t& ruiKeyIndex)
{
    // Key k's time is entry k + 1 of the times array.
    const uint32_t uiLast = anim.GetCount() - 2;
    auto keyTime = [&anim](uint32_t k) { return anim.GetTime(k + 1); };
    KeyPosition pos;
    if (fTime > keyTime(uiLast))
    {
        pos.m_uiKey = uiLast;
        pos.m_uiSecond = uiLast;
        pos.m_fFraction = 0.0f;
        ruiKeyIndex = uiLast;
        return pos;
    }
    // The search starts where the previous one ended, so a steadily growing time
    // costs a comparison or two.
    uint32_t j = ruiKeyIndex < uiLast ? ruiKeyIndex : uiLast;
    while (j > 0 && fTime < keyTime(j))
        --j;
    while (j + 1 <= uiLast && keyTime(j + 1) < fTime)
        ++j;
    ruiKeyIndex = j;
    pos.m_uiKey = j;
    if (j < uiLast)
    {
        const float fSpan = keyTime(j + 1) - keyTime(j);
        // Two keys at one time: the earlier one holds rather than dividing by 0.
        pos.m_fFraction = fSpan != 0.0f ? (fTime - keyTime(j)) / fSpan : 0.0f;
        pos.m_uiSecond = j + 1;
    }
    else
    {
        pos.m_fFraction = 0.0f;
        pos.m_uiSecond = j;
    }
    return pos;
}

void WriteKeyValue(uint32_t uiCode, void* pOut, const void* pElements, uint32_t uiElementSize,
                   const KeyPosition& pos, bool bStep)
{
    const uint8_t* pKey = static_cast<const uint8_t*>(pElements) + size_t(pos.m_uiKey + 1) * uiElementSize;
    const uint8_t* pSecond = static_cast<const uint8_t*>(pElements) + size_t(pos.m_uiSecond + 1) * uiElementSize;
    uint8_t* pDest = static_cast<uint8_t*>(pOut);
    uint32_t uiComponents = 0;
    switch (uiCode)
    {
    case ATTR_TYPE_U32:
    case ATTR_TYPE_S32:
        // Integers are never interpolated.
        std::memmove(pDest, pKey, 4);
        return;
    case ATTR_TYPE_F32:
        uiComponents = 1;
        break;
    case ATTR_TYPE_VECTOR2:
        uiComponents = 2;
        break;
    case ATTR_TYPE_VECTOR3:
        uiComponents = 3;
        break;
    case ATTR_TYPE_VECTOR4:
        uiComponents = 4;
        break;
    default:
        return;
    }
    for (uint32_t c = 0; c < uiComponents; ++c)
    {
        float fA, fB;
        std::memcpy(&fA, pKey + c * 4, 4);
        std::memcpy(&fB, pSecond + c * 4, 4);
        const float fValue = bStep ? fA : fA + (fB - fA) * pos.m_fFraction;
        std::memcpy(pDest + c * 4, &fValue, 4);
    }
    if (uiCode == ATTR_TYPE_VECTOR3)
        std::memset(pDest + 12, 0, 4);
}

void CopyValue(uint32_t uiCode, void* pDest, const void* pSource)
{
    switch (uiCode)
    {
    case ATTR_TYPE_U32:
    case ATTR_TYPE_S32:
    case ATTR_TYPE_F32:
        std::memmove(pDest, pSource, 4);
        break;
    case ATTR_TYPE_VECTOR2:
        std::memmove(pDest, pSource, 8);
        break;
    case ATTR_TYPE_VECTOR3:
        std::memmove(pDest, pSource, 12);
        std::memset(static_cast<uint8_t*>(pDest) + 12, 0, 4);
        break;
    case ATTR_TYPE_VECTOR4:
        std::memmove(pDest, pSource, 16);
        break;
    default:
        break;
    }
}
}  // namespace OvChunkEval

uint32_t OvChunkElementSize(uint32_t uiTypeCode)
{
    switch (uiTypeCode)
    {
    case ATTR_TYPE_U32:
    case ATTR_TYPE_S32:
    case ATTR_TYPE_F32:
        return 4;
    case ATTR_TYPE_VECTOR2:
        return 8;
    case ATTR_TYPE_VECTOR3:
    case ATTR_TYPE_VECTOR4:
        return 16;
    default:
        return 0;
    }
}

bool OvChunkCodesAgree(uint32_t uiChunkCode, uint32_t uiAttributeCode)
{
    const uint32_t uiWrite = OvChunkElementSize(uiChunkCode);
    if (uiWrite != 0)
        return OvChunkElementSize(uiAttributeCode) >= uiWrite;
    // A node's name sets a node pointer only from a chunk that stores one.
    if (uiChunkCode == ATTR_TYPE_NODE_POINTER || uiAttributeCode == ATTR_TYPE_NODE_POINTER)
        return uiChunkCode == uiAttributeCode;
    const bool bChunkText = IsTextCode(uiChunkCode);
    const bool bAttributeText = IsTextCode(uiAttributeCode);
    return uiChunkCode == uiAttributeCode || bChunkText == bAttributeText;
}

bool OvMatchChunkAttribute(const char* pcName, uint32_t uiTypeCode, const OvNodeBase* pNode, uint32_t* puiDepth,
                           uint32_t* puiIndex)
{
    uint32_t uiDepth = 0;
    bool bFound = false;
    uint32_t uiIndex = 0;
    const OV_RTTI* pRecord = pNode ? pNode->GetRtti() : nullptr;
    for (; pRecord && !bFound; pRecord = pRecord->GetParent())
    {
        const int32_t iCount = pcName ? pRecord->m_RootAttribute.GetChildCount() : 0;
        for (int32_t i = 0; i < iCount; ++i)
        {
            const OvAttribute* pChild = pRecord->m_RootAttribute.GetChild(i);
            // Run-time fields are not a file's to set.
            if (pChild && pChild->IsNamed(pcName) && OvChunkCodesAgree(uiTypeCode, pChild->GetTypeCode()) &&
                !pChild->IsRunTimeField())
            {
                bFound = true;
                uiIndex = uint32_t(i);
                break;
            }
        }
        if (!bFound)
            ++uiDepth;
    }
    if (puiDepth)
        *puiDepth = uiDepth;
    // A location the flags cannot hold would later name another attribute.
    if (!bFound || uiDepth > OV_CHUNK_MAX_DEPTH || uiIndex > OV_CHUNK_MAX_INDEX)
        return false;
    if (puiIndex)
        *puiIndex = uiIndex;
    return true;
}

OvAttribute* OvFindChunkAttribute(const OvNodeBase* pNode, uint32_t uiDepth, uint32_t uiIndex)
{
    const OV_RTTI* pRecord = pNode ? pNode->GetRtti() : nullptr;
    for (uint32_t i = 0; i < uiDepth && pRecord; ++i)
        pRecord = pRecord->GetParent();
    if (!pRecord || uiIndex >= uint32_t(pRecord->m_RootAttribute.GetChildCount()))
        return nullptr;
    return pRecord->m_RootAttribute.GetChild(int32_t(uiIndex));
}

void BindAttributeChunks(OvAttributeChunk* pFirst, OvNodeBase* pNode, int bApply)
{
    if (!pFirst || !pNode)
        return;
    for (OvAttributeChunk* pChunk = pFirst; pChunk; pChunk = pChunk->GetNext())
    {
        if (pChunk->IsBound())
            continue;
        pChunk->m_uiFlags &= ~OV_CHUNK_DEPTH_MASK;
        uint32_t uiDepth = 0;
        uint32_t uiIndex = 0;
        if (OvMatchChunkAttribute(pChunk->GetName(), pChunk->GetTypeCode(), pNode, &uiDepth, &uiIndex))
        {
            pChunk->m_uiFlags = (pChunk->m_uiFlags & ~OV_CHUNK_INDEX_MASK) | (uiIndex << OV_CHUNK_INDEX_SHIFT) |
                                (uiDepth << OV_CHUNK_DEPTH_SHIFT) | OV_CHUNK_BOUND;
        }
        else
        {
            // Without a match the depth bits tell how many records were searched.
            pChunk->m_uiFlags |= (uiDepth & OV_CHUNK_MAX_DEPTH) << OV_CHUNK_DEPTH_SHIFT;
        }
    }
    if (bApply)
        ApplyAttributeChunks(pFirst, pNode, 0.0f);
}

void ApplyAttributeChunks(OvAttributeChunk* pFirst, OvNodeBase* pNode, float fTimeStep)
{
    if (!pNode)
        return;
    for (OvAttributeChunk* pChunk = pFirst; pChunk; pChunk = pChunk->GetNext())
    {
        OvAttributeAnim* pAnim = pChunk->GetAnim();
        if (pAnim)
            EvaluateChunk(*pChunk, *pAnim, fTimeStep);
        if (pChunk->IsBound())
        {
            OvAttribute* pAttribute = OvFindChunkAttribute(pNode, pChunk->GetDepth(), pChunk->GetIndex());
            // A node of another class may hold something else at that place.
            if (pAttribute && pAttribute->IsNamed(pChunk->GetName() ? pChunk->GetName() : "") &&
                OvChunkCodesAgree(pChunk->GetTypeCode(), pAttribute->GetTypeCode()))
                WriteChunkValue(*pChunk, *pAttribute, pNode);
        }
        // A static value is written once per binding.
        if (!pAnim)
            pChunk->m_uiFlags &= ~OV_CHUNK_BOUND;
    }
}

OvAttributeChunk* OvCreateAttributeChunk(const char* pcName, uint32_t uiTypeCode, const void* pData,
                                         uint32_t uiDataSize, OvAttributeAnim* pAnim)
{
    if (!pcName)
        return nullptr;
    OvAttributeChunk* pChunk = static_cast<OvAttributeChunk*>(std::calloc(1, sizeof(OvAttributeChunk)));
    const size_t uiNameSize = std::strlen(pcName) + 1;
    char* pcNameCopy = static_cast<char*>(std::malloc(uiNameSize));
    void* pDataCopy = uiDataSize != 0 ? std::malloc(uiDataSize) : nullptr;
    if (!pChunk || !pcNameCopy || (uiDataSize != 0 && !pDataCopy))
    {
        std::free(pChunk);
        std::free(pcNameCopy);
        std::free(pDataCopy);
        return nullptr;
    }
    std::memcpy(pcNameCopy, pcName, uiNameSize);
    if (pDataCopy)
    {
        if (pData)
            std::memcpy(pDataCopy, pData, uiDataSize);
        else
            std::memset(pDataCopy, 0, uiDataSize);
    }
    pChunk->SetName(pcNameCopy);
    pChunk->SetData(pDataCopy);
    pChunk->m_uiDataSize = uiDataSize;
    pChunk->m_uiFlags = uiTypeCode & OV_CHUNK_TYPE_MASK;
    pChunk->SetAnim(pAnim);
    return pChunk;
}

void OvFreeAttributeChunk(OvAttributeChunk* pChunk)
{
    if (!pChunk || pChunk->IsInImage())
        return;
    std::free(pChunk->GetData());
    std::free(const_cast<char*>(pChunk->GetName()));
    std::free(pChunk);
}
