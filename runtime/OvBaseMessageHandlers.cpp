/*
 * Carries out messages on their target node, either by calling its trigger methods or by changing
 * its base flags. All three handlers first turn the message into a code through CodeOf; a code
 * other than INVALID proves that message and target are there, so the cases use both without
 * testing again. The in and out handlers share one list of flag entries and one table from code to
 * mask, and differ in whether they set or clear the mask.
 */
#include "runtime/OvBaseMessageHandlers.h"

#include "core/OvNodeBase.h"

namespace
{
// The flag entries 1 to 7 that "BASEIN" and "BASEOUT" share.
void AddFlagEntries(OvMessageHandlerBase& rChannel)
{
    // The order of these calls fixes the message ids, so a new entry in between would shift the
    // ones after it. Id 2, for example, is ENABLE_ACTIVEUPDATE with code 12, which stands for
    // Enabled and ActiveUpdate.
    rChannel.AddMessage("INVALID", OV_MSG_CODE_INVALID);
    rChannel.AddMessage("ENABLE", OV_MSG_CODE_ENABLE);
    rChannel.AddMessage("ENABLE_ACTIVEUPDATE", OV_MSG_CODE_ENABLE_ACTIVEUPDATE);
    rChannel.AddMessage("ENABLE_ACTIVERENDER", OV_MSG_CODE_ENABLE_ACTIVERENDER);
    rChannel.AddMessage("ENABLE_ACTIVEUPDATE_ACTIVERENDER", OV_MSG_CODE_ENABLE_ACTIVEUPDATE_ACTIVERENDER);
    rChannel.AddMessage("ACTIVEUPDATE", OV_MSG_CODE_ACTIVEUPDATE);
    rChannel.AddMessage("ACTIVERENDER", OV_MSG_CODE_ACTIVERENDER);
    rChannel.AddMessage("ACTIVEUPDATE_ACTIVERENDER", OV_MSG_CODE_ACTIVEUPDATE_ACTIVERENDER);
}

// The code of the entry the message names, or INVALID when the message has no
// target or names an id beyond the channel's list.
uint32_t CodeOf(const OvMessageHandlerBase& rChannel, const OvMessage* pMessage)
{
    if (!pMessage || !pMessage->m_pTarget)
        return OV_MSG_CODE_INVALID;
    const OvMessageEntry* pEntry = rChannel.GetMessage(pMessage->GetId());
    return pEntry ? pEntry->m_uiCode : OV_MSG_CODE_INVALID;
}
}  // namespace

uint32_t OvBaseFlagMaskOfCode(uint32_t uiCode)
{
    switch (uiCode)
    {
    case OV_MSG_CODE_ENABLE:
        return Bnf_Enabled;
    case OV_MSG_CODE_ENABLE_ACTIVEUPDATE:
        return Bnf_Enabled | Bnf_ActiveUpdate;
    case OV_MSG_CODE_ENABLE_ACTIVERENDER:
        return Bnf_Enabled | Bnf_ActiveRender;
    case OV_MSG_CODE_ENABLE_ACTIVEUPDATE_ACTIVERENDER:
        return Bnf_Enabled | Bnf_ActiveUpdate | Bnf_ActiveRender;
    case OV_MSG_CODE_ACTIVEUPDATE:
        return Bnf_ActiveUpdate;
    case OV_MSG_CODE_ACTIVERENDER:
        return Bnf_ActiveRender;
    default:
        // A zero mask makes the flag handlers do nothing, which covers code 17 as well as INVALID.
        return 0;
    }
}

OvMessageBaseCallbackHandler::OvMessageBaseCallbackHandler(OvNodeBase* pOwner) : OvMessageHandlerBase(pOwner)
{
    m_Name = "CALLBACK";
    AddMessage("INVALID", OV_MSG_CODE_INVALID);
    AddMessage("TRIGGER", OV_MSG_CODE_TRIGGER);
    // Spelled without the underscore that "BASEOUT" uses for its entry; both carry code 10.
    AddMessage("STOPTRIGGER", OV_MSG_CODE_STOP_TRIGGER);
    AddMessage("RESET", OV_MSG_CODE_RESET);
}

void OvMessageBaseCallbackHandler::HandleMessage(OvMessage* pMessage)
{
    switch (CodeOf(*this, pMessage))
    {
    case OV_MSG_CODE_TRIGGER:
        pMessage->m_pTarget->Trigger(pMessage);
        break;
    case OV_MSG_CODE_STOP_TRIGGER:
        pMessage->m_pTarget->StopTrigger(pMessage);
        break;
    case OV_MSG_CODE_RESET:
        pMessage->m_pTarget->Reset(pMessage);
        break;
    default:
        break;
    }
}

OvMessageBaseOutHandler::OvMessageBaseOutHandler(OvNodeBase* pOwner) : OvMessageHandlerBase(pOwner)
{
    m_Name = "BASEOUT";
    AddFlagEntries(*this);
    // Added after the eight shared entries, so it gets id 8. In "BASEIN" the same id 8 means
    // TRIGGER.
    AddMessage("STOP_TRIGGER", OV_MSG_CODE_STOP_TRIGGER);
}

void OvMessageBaseOutHandler::HandleMessage(OvMessage* pMessage)
{
    const uint32_t uiCode = CodeOf(*this, pMessage);
    // The trigger code is tested first because it has no mask. For the rest only the mask's bits
    // are cleared: id 6, code 16, drops ActiveRender and leaves Enabled and ActiveUpdate as they
    // were.
    if (uiCode == OV_MSG_CODE_STOP_TRIGGER)
        pMessage->m_pTarget->StopTrigger(pMessage);
    else if (const uint32_t uiMask = OvBaseFlagMaskOfCode(uiCode))
        pMessage->m_pTarget->m_uiBaseFlags &= ~uiMask;
}

OvMessageBaseInHandler::OvMessageBaseInHandler(OvNodeBase* pOwner) : OvMessageHandlerBase(pOwner)
{
    m_Name = "BASEIN";
    AddFlagEntries(*this);
    AddMessage("TRIGGER", OV_MSG_CODE_TRIGGER);
}

void OvMessageBaseInHandler::HandleMessage(OvMessage* pMessage)
{
    // Setting works by OR, so flags already set stay set and repeating a message changes nothing
    // more.
    const uint32_t uiCode = CodeOf(*this, pMessage);
    if (uiCode == OV_MSG_CODE_TRIGGER)
        pMessage->m_pTarget->Trigger(pMessage);
    else if (const uint32_t uiMask = OvBaseFlagMaskOfCode(uiCode))
        pMessage->m_pTarget->m_uiBaseFlags |= uiMask;
}
