/*
 * Plays a chunk through a private buffer: Init sizes it, Evaluate fills it from the keys around a
 * time, and ApplyToNode copies it into the node's field. An animated chunk needs Evaluate before
 * ApplyToNode, or the zeros from Init are written; a static one has its value from Init on.
 */
#include "core/OvAttributeAnimPlayer.h"

#include <cstdlib>
#include <cstring>

#include "core/OvAttribute.h"
#include "core/OvAttributeChunk.h"
#include "core/OvNodeBase.h"

OvAttributeAnimPlayer::~OvAttributeAnimPlayer()
{
    std::free(m_pBuffer);
}

void OvAttributeAnimPlayer::Init(OvAttributeChunk* pChunk)
{
    std::free(m_pBuffer);
    m_pBuffer = nullptr;
    m_pChunk = pChunk;
    m_uiKeyIndex = 0;
    m_fWeight = 1.0f;
    // Clearing the flags also lets the next ApplyToNode bind again, for the new chunk.
    m_uiFlags = 0;
    if (!pChunk)
        return;
    const int32_t iSize = GetAttributeTypeSize(pChunk->GetTypeCode());
    if (iSize <= 0)
        return;
    m_pBuffer = static_cast<uint8_t*>(std::calloc(1, size_t(iSize)));
    // Evaluate never touches the buffer of a static chunk, so it starts with the
    // chunk's value; a zeroed buffer would write 0 over the field.
    const uint32_t uiElementSize = OvChunkElementSize(pChunk->GetTypeCode());
    const void* pData = pChunk->GetData();
    // A colour code has 4 bytes in one size table and 0 in the other; its buffer stays zeroed, and
    // CopyValue skips such codes.
    if (m_pBuffer && !pChunk->GetAnim() && uiElementSize != 0 && uiElementSize <= uint32_t(iSize) && pData &&
        pChunk->m_uiDataSize >= uiElementSize)
        std::memcpy(m_pBuffer, pData, uiElementSize);
}

void OvAttributeAnimPlayer::Bind(const OvNodeBase* pNode)
{
    // Set before the search, so a failed attempt is not repeated. The depth bits are cleared
    // because the new depth is ORed in: depth 1 and index 3 give 0x6061.
    m_uiFlags = (m_uiFlags | OV_PLAYER_BIND_TRIED) & ~OV_PLAYER_DEPTH_MASK;
    if (!m_pChunk)
        return;
    uint32_t uiDepth = 0;
    uint32_t uiIndex = 0;
    if (OvMatchChunkAttribute(m_pChunk->GetName(), m_pChunk->GetTypeCode(), pNode, &uiDepth, &uiIndex))
        m_uiFlags = (m_uiFlags & ~OV_PLAYER_INDEX_MASK) | (uiIndex << OV_PLAYER_INDEX_SHIFT) | uiDepth |
                    OV_PLAYER_BOUND;
}

void OvAttributeAnimPlayer::Evaluate(float fTime, float fWeight)
{
    if (!m_pChunk)
        return;
    m_fWeight = fWeight;
    const OvAttributeAnim* pAnim = m_pChunk->GetAnim();
    // Entry 0 is the loop length, so one key needs a count of 2; SearchKeys subtracts 2 from it
    // unsigned.
    if (!pAnim || !pAnim->GetTimes() || pAnim->GetCount() < 2)
        return;
    const float fLoop = pAnim->GetTime(0);
    // The negated test also turns a NaN time into 0.
    if (!(fTime >= 0.0f))
        fTime = 0.0f;
    else if (fTime > fLoop)
        fTime = fLoop;
    // Times {2, 0, 1} at 0.25 give key 0, second key 1 and fraction 0.25; values 4 and 8 then
    // yield 5.
    const OvChunkEval::KeyPosition pos = OvChunkEval::SearchKeys(*pAnim, fTime, m_uiKeyIndex);

    const uint32_t uiCode = m_pChunk->GetTypeCode();
    const uint32_t uiElementSize = OvChunkElementSize(uiCode);
    const void* pData = m_pChunk->GetData();
    if (!m_pBuffer || uiElementSize == 0 || !pData ||
        uint64_t(m_pChunk->m_uiDataSize) < uint64_t(pAnim->GetCount()) * uiElementSize)
        return;
    // Players always interpolate, whatever the record's step bit says.
    OvChunkEval::WriteKeyValue(uiCode, m_pBuffer, pData, uiElementSize, pos, false);
}

void OvAttributeAnimPlayer::ApplyToNode(OvNodeBase* pNode)
{
    if (!pNode)
        return;
    if (!(m_uiFlags & OV_PLAYER_BIND_TRIED))
        Bind(pNode);
    if (!(m_uiFlags & OV_PLAYER_BOUND) || !m_pChunk)
        return;
    OvAttribute* pAttribute = OvFindChunkAttribute(pNode, GetDepth(), GetIndex());
    const uint32_t uiCode = m_pChunk->GetTypeCode();
    if (!pAttribute || !m_pBuffer || !OvChunkCodesAgree(uiCode, pAttribute->GetTypeCode()))
        return;
    // The attribute is shared through the class record, so it is bound to this node just before
    // the write.
    pAttribute->BindToObject(static_cast<void*>(static_cast<OvDummyBaseClass*>(pNode)));
    if (pAttribute->m_pValue)
        OvChunkEval::CopyValue(uiCode, pAttribute->m_pValue, m_pBuffer);
    // A static value is written once for the player's whole life.
    if (!m_pChunk->GetAnim())
        m_uiFlags &= ~OV_PLAYER_BOUND;
}
