// The node base's operations on its attribute-chunk list.
#include "core/OvAttributeChunk.h"
#include "core/OvNodeBase.h"

void OvNodeBase::FreeAttributeChunks()
{
    OvAttributeChunk* pChunk = m_pAttributeChunks;
    while (pChunk)
    {
        OvAttributeChunk* pNext = pChunk->GetNext();
        // Chunks that lie in an image stay with the image.
        if (!pChunk->IsInImage())
            OvFreeAttributeChunk(pChunk);
        pChunk = pNext;
    }
    m_pAttributeChunks = nullptr;
}

void OvNodeBase::UpdateAnimatedAttributes(float fTimeStep)
{
    constexpr uint32_t uiNeeded = Bnf_Enabled | Bnf_ActiveUpdate;
    if ((m_uiBaseFlags & uiNeeded) != uiNeeded || (m_uiExtFlags & (Bnf_DisableUpdate | Bnf_SerialiseExt)) != 0)
        return;
    // A player-driven first chunk hands the whole list to the node's players.
    if (!m_pAttributeChunks || m_pAttributeChunks->IsPlayerDriven())
        return;
    ApplyAttributeChunks(m_pAttributeChunks, this, fTimeStep);
}

void OvNodeBase::ResetAnimatedAttributes()
{
    for (OvAttributeChunk* pChunk = m_pAttributeChunks; pChunk; pChunk = pChunk->GetNext())
    {
        OvAttributeAnim* pAnim = pChunk->GetAnim();
        if (!pAnim)
            continue;
        pAnim->m_fTime = 0.0f;
        pAnim->m_uiKeyIndex = 0;
        ApplyAttributeChunks(pChunk, this, 0.0f);
    }
}
