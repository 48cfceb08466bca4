/*
 * Runs one animator channel's attribute players on a given node, passing over null entries.
 */
#include "world/OvSgAnimatorNodeInterface.h"

#include "core/OvAttributeAnimPlayer.h"

void OvSgAnimatorNodeInterface::ApplyAttributePlayers(uint32_t uiChannel, OvNodeBase* pNode) const
{
    // With 4 channels, 3 is the last index accepted.
    if (!HasAttributePlayerLists() || uiChannel >= GetChannelCount())
        return;
    const uint32_t uiCount = GetAttributePlayerCount(uiChannel);
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        if (OvAttributeAnimPlayer* pPlayer = GetAttributePlayer(uiChannel, i))
            pPlayer->ApplyToNode(pNode);
    }
}
