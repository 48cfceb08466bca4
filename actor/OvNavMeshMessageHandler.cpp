/*
 * Turns a character's event message into a positioned sound. HandleMessage checks the message,
 * finds the entity that gives the position, then looks in the cell for the sender's key, event and
 * material. A usable cached instance is started at once; otherwise FindSound looks up a
 * definition, an instance is made, played and added to the cell. Audio nodes are placed and
 * triggered by PlayAt, while directors hand over one child at a time through StartDirectorChild.
 */
#include "actor/OvNavMeshMessageHandler.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "actor/OvNavMeshManager.h"
#include "actor/OvNavNeighbours.h"
#include "core/OV_RTTI.h"
#include "core/OvCString.h"
#include "core/OvDefNode.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvSgTransformNode.h"
#include "render/OvSgEntityNode.h"

const char* const g_apcNavMaterialNames[OV_NAV_MATERIAL_COUNT] = {
    "GENERIC", "CARPET", "STONE",       "WOOD",    "WATER",  "GRAVEL",  "METAL",    "GRASS",  "SOIL",
    "MUD",     "SAND",   "GLASS",       "BROKENGLASS", "PLASTIC", "LEAVES", "AIR",  "ASPHALT", "BRICK",
    "CONCRETE", "FABRIC", "ICE",        "LAVA",    "RUBBER", "SNOW",    "SPONGE",   "RUBBLE"};

namespace
{
// Sound names are composed into buffers of this size; a longer one is not found.
constexpr size_t kNameBuffer = 100;
// Set on an audio node started by a footstep.
constexpr uint32_t kFootstepExtFlag = 0x10000000u;

struct NavEvent
{
    const char* m_pcName;
    uint32_t m_uiNumber;
};
// The position in this table is the message id that HandleMessage receives; the number beside the
// name is only passed to AddMessage. The two part ways after FOOTDOWN_RUN, as 3 is skipped: LAND
// is id 3 with number 4.
constexpr NavEvent kEvents[OV_NAV_EVENT_COUNT] = {
    {"INVALID", 0}, {"FOOTDOWN_WALK", 1},   {"FOOTDOWN_RUN", 2},    {"LAND", 4},     {"GRUNT", 5},
    {"LADDER_FOOTDOWN", 6}, {"SHIMMY_HANDDOWN", 7}, {"SIDESTEP", 8}, {"JUMP", 9},     {"OBSTICLE", 10},
    {"STUMBLE", 11}, {"FALLOVER", 12}};

// The first audio definition found among the four names, or null (one reference).
OvNodeBase* FindSound(OvNavAudio& rAudio, const char* pcPrefix, const char* pcMaterial, const char* pcEvent)
{
    // The character's own sounds come before the common ones. For "ROV", "STONE" and
    // "FOOTDOWN_WALK" the order is ROV_STONE_FOOTDOWN_WALK, ROV_STONE_FOOTDOWN_MOVE,
    // COMMON_STONE_FOOTDOWN_WALK, COMMON_STONE_FOOTDOWN_MOVE.
    const char* apcPrefixes[2] = {pcPrefix, "COMMON"};
    for (const char* pcWho : apcPrefixes)
    {
        char acName[kNameBuffer];
        const int iLength = std::snprintf(acName, sizeof(acName), "%s_%s_%s", pcWho, pcMaterial, pcEvent);
        // snprintf returns the length it needed, so a cut-off name shows up here and is skipped
        // rather than looked up in shortened form.
        if (iLength < 0 || size_t(iLength) >= sizeof(acName))
            continue;
        if (OvNodeBase* pFound = rAudio.FindDefinition(acName))
            return pFound;
        char acWalk[kNameBuffer];
        char acMove[kNameBuffer];
        // Walking and running may share one "MOVE" sound. The second replacement works on the
        // result of the first, so either word ends up as MOVE.
        if (!StringReplaceAll(acName, "WALK", "MOVE", acWalk, sizeof(acWalk)) ||
            !StringReplaceAll(acWalk, "RUN", "MOVE", acMove, sizeof(acMove)))
            continue;
        if (OvNodeBase* pFound = rAudio.FindDefinition(acMove))
            return pFound;
    }
    return nullptr;
}

void PlayAt(OvNavAudio& rAudio, OvNodeBase* pInstance, OvSgTransformNode* pSource, float fVolume)
{
    auto* pNode = dynamic_cast<OvSgTransformNode*>(pInstance);
    if (!pNode)
        return;
    pNode->m_uiExtFlags |= kFootstepExtFlag;
    const uint32_t uiBuffer = FrameBufferIndex.load();
    // The instance hangs in no tree: its local matrix is its world matrix, and a
    // start that recomputes the world matrix from it keeps the position.
    pNode->m_LocalToWorld = pSource->GetWorldMatrix(uiBuffer);
    pNode->GetWorldMatrix(uiBuffer) = pSource->GetWorldMatrix(uiBuffer);
    pNode->CommitWorldMatrix();
    // The volume is set before the trigger, so playback starts with it.
    rAudio.SetVolumeMul(pNode, fVolume);
    pNode->Trigger(nullptr);
}

void StartDirectorChild(OvNavAudio& rAudio, OvNodeBase* pDirector, OvSgTransformNode* pSource, float fVolume)
{
    // A director makes no sound itself: each event asks it for its next child definition, and the
    // audio manager makes the instance that plays.
    OvNodeBase* pChild = rAudio.PickNextChild(pDirector);
    if (!pChild || !rAudio.IsAudioDefinition(pChild))
        return;
    const OvMatrix44& world = pSource->GetWorldMatrix(FrameBufferIndex.load());
    // Row 3 of the world matrix holds the translation; the child gets the position only, without
    // the source's rotation.
    const OvVector3 position(world.m[3][0], world.m[3][1], world.m[3][2]);
    if (OvNodeBase* pPlaying = rAudio.PlayAudioNode(pChild, position))
        rAudio.SetVolumeMul(pPlaying, fVolume);
}
}  // namespace

NavCharacterSounds::~NavCharacterSounds()
{
    for (auto& row : m_Cells)
    {
        for (std::vector<OvNodeBase*>& cell : row)
        {
            // Each entry holds the one reference that came from CreateInstance, so it is released
            // exactly once.
            for (OvNodeBase* pNode : cell)
                OvNodeBase::Release(pNode);
            cell.clear();
        }
    }
}

OvNavMeshMessageHandler::OvNavMeshMessageHandler(OvNavMeshManager* pOwner) : OvMessageHandlerBase(pOwner)
{
    m_Name = "NAV_CHARACTER_EVENTS";
    for (const NavEvent& event : kEvents)
        AddMessage(event.m_pcName, event.m_uiNumber);
}

const char* OvNavMeshMessageHandler::GetCharacterKey(const char* pcName)
{
    // The underscore stays in the key: "Rovan_01" gives "_01", and a name without one is its own
    // key.
    const char* pcLast = std::strrchr(pcName, '_');
    return pcLast ? pcLast : pcName;
}

const char* OvNavMeshMessageHandler::GetCharacterPrefix(const char* pcName)
{
    // The last component: from the last "." when it comes after every "/", "\"
    // and "|"; else after the last of those; else the whole name.
    const char* pcComponent = pcName;
    // Scans backwards, so the separator nearest the end decides. "Level/Kesra_01" leaves
    // "Kesra_01", while "Level/Kesra.Skarn" leaves ".Skarn" and so yields SKARNTHRALL. An empty
    // name never enters the loop.
    for (const char* pc = pcName + std::strlen(pcName); pc > pcName;)
    {
        --pc;
        if (*pc == '.')
        {
            pcComponent = pc;
            break;
        }
        if (*pc == '/' || *pc == '\\' || *pc == '|')
        {
            pcComponent = pc + 1;
            break;
        }
    }
    if (std::strstr(pcComponent, "Rovan"))
        return "ROV";
    if (std::strstr(pcComponent, "Kesra"))
        return "Kesra";
    // A "Skarnmite" does not count as a Skarn, but the search goes on behind it: "Skarnmite_02"
    // ends as COMMON, "Skarnmite_Skarn" as SKARNTHRALL.
    for (const char* pc = std::strstr(pcComponent, "Skarn"); pc; pc = std::strstr(pc + 1, "Skarn"))
    {
        if (std::strncmp(pc, "Skarnmite", 9) != 0)
            return "SKARNTHRALL";
    }
    return "COMMON";
}

void OvNavMeshMessageHandler::HandleMessage(OvMessage* pMessage)
{
    OvNavAudio* pAudio = OvGetNavAudio();
    auto* pManager = dynamic_cast<OvNavMeshManager*>(m_pOwner);
    if (!pMessage || !pAudio || !pManager || !pAudio->IsEnabled())
        return;
    const uint32_t uiId = pMessage->GetId();
    const uint32_t uiMaterial = pMessage->m_uiKind;
    // Both numbers index m_Cells below, so they are bounded first. The twelve names registered by
    // the constructor fit its 13 rows.
    if (uiId >= uint32_t(GetMessageCount()) || uiMaterial >= OV_NAV_MATERIAL_COUNT)
        return;
    // The position source: the sender when it is an entity, else its nearest entity ancestor.
    auto* pSender = dynamic_cast<OvSgNode*>(pMessage->m_pSender);
    OvSgNode* pSourceNode = nullptr;
    if (pSender)
        pSourceNode = pSender->IsKindOf(&OvSgEntityNode::s_Rtti)
                          ? pSender
                          : OvSgNode::FindParentOfClass(pSender, &OvSgEntityNode::s_Rtti);
    auto* pSource = dynamic_cast<OvSgTransformNode*>(pSourceNode);
    if (!pSource)
        return;

    // A source was found, so pSender cannot be null here.
    const char* pcName = pSender->GetName() ? pSender->GetName() : "NoName";
    // The parameter word carries the float's bits, not a whole number: 0x3F800000 is a volume of
    // 1.0.
    const float fVolume = std::bit_cast<float>(pMessage->m_uiParam);
    const char* pcMaterial = g_apcNavMaterialNames[uiMaterial];
    const OvMessageEntry* pEntry = GetMessage(int32_t(uiId));
    const char* pcEvent = pEntry ? pEntry->m_Name.GetCString() : "";

    NavCharacterSounds* pSounds = pManager->FindOrAddSounds(GetCharacterKey(pcName));
    std::vector<OvNodeBase*>& rCell = pSounds->m_Cells[uiId][uiMaterial];
    for (OvNodeBase* pInstance : rCell)
    {
        // An audio node that is still playing is passed over, so overlapping events add instances
        // to the cell instead of cutting a sound short. A director is reused without this test.
        if (pAudio->IsAudioNode(pInstance) && !pAudio->IsPlaying(pInstance))
        {
            PlayAt(*pAudio, pInstance, pSource, fVolume);
            return;
        }
        if (pAudio->IsDirectorNode(pInstance))
        {
            StartDirectorChild(*pAudio, pInstance, pSource, fVolume);
            return;
        }
    }

    OvNodeBase* pDefinition = FindSound(*pAudio, GetCharacterPrefix(pcName), pcMaterial, pcEvent);
    auto* pDef = dynamic_cast<OvDefNode*>(pDefinition);
    OvSgNode* pInstance = pDef ? pDef->CreateInstance(0, nullptr, nullptr, 0) : nullptr;
    // FindDefinition gave this reference to the caller; it goes back whether or not an instance
    // was made.
    if (pDefinition)
        OvNodeBase::Release(pDefinition);
    // Nothing is cached on failure, so the next such event searches again.
    if (!pInstance)
        return;
    if (pAudio->IsAudioNode(pInstance))
        PlayAt(*pAudio, pInstance, pSource, fVolume);
    else if (pAudio->IsDirectorNode(pInstance))
        StartDirectorChild(*pAudio, pInstance, pSource, fVolume);
    // CreateInstance's reference is the cell's.
    rCell.push_back(pInstance);
}
