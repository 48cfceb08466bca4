/*
 * Fades the head lights of the Vorkan rigs by the height of their talk joints. Update scans for
 * rigs only while the record count is zero; then, for each record, it turns the joint height into
 * a speaking flag, moves the light level by one step and writes it as alpha into both light-on
 * nodes. Scan and fade share the record array, of which the first m_iRecordCount entries are in
 * use. Once a scan has found something, a rig that appears later waits until Reset empties the
 * table.
 */
#include "game/foes/Starwake_VorkanSpeechController.h"

#include <algorithm>
#include <strings.h>

#include "anim/OvAnimationManager.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvSgNode.h"
#include "game/foes/FoeKindSupport.h"
#include "game/foes/FoeNodeSearch.h"
#include "render/OvSgRenderNode.h"

namespace
{
// In a frame of 1/60 s the step is 8 / 60 = 0.133, so a light needs eight frames to go from 0 to
// 1.
constexpr float kLightRate = 8.0f;              // level per second
constexpr float kRootedThreshold = 0.0025f;     // m, world height
constexpr float kUnrootedThreshold = -1.1f;     // m, rig height

bool NameHas(const OvSgNode* pNode, const char* pcText)
{
    return strcasestr(pNode->GetNameOrDefault(), pcText) != nullptr;
}

// Looks at direct children only. A null parent gives null, so lookups can be chained without a
// test between them.
OvSgNode* FirstChildWith(OvSgNode* pParent, const char* pcText)
{
    for (OvSgNode* pChild = pParent ? pParent->GetFirstChild() : nullptr; pChild; pChild = pChild->GetNextSibling())
    {
        if (NameHas(pChild, pcText))
            return pChild;
    }
    return nullptr;
}

// Still in play: in a scene and not waiting for deletion.
bool IsPresent(const OvSgNode* pNode)
{
    return pNode && pNode->GetParent() && !(pNode->m_uiExtFlags & Bnf_DeletePending);
}

void SetAlpha(OvSgNode* pNode, float fAlpha)
{
    if (auto* pRender = dynamic_cast<OvSgRenderNode*>(pNode))
        pRender->m_State.m_Colours.ColourMul.w = fAlpha;
}
}  // namespace

Starwake_VorkanSpeechController::~Starwake_VorkanSpeechController()
{
    // The record pointers are plain, so their references must be given back here.
    Reset();
}

void Starwake_VorkanSpeechController::Clear(Record& rRecord)
{
    FoeHold(rRecord.m_pRightOff, static_cast<OvSgNode*>(nullptr));
    FoeHold(rRecord.m_pLeftOff, static_cast<OvSgNode*>(nullptr));
    FoeHold(rRecord.m_pRightOn, static_cast<OvSgNode*>(nullptr));
    FoeHold(rRecord.m_pLeftOn, static_cast<OvSgNode*>(nullptr));
    FoeHold(rRecord.m_pAnimator, static_cast<OvSgAnimatorNode*>(nullptr));
    rRecord.m_fLevel = 0.0f;
    rRecord.m_iTalkJoint = -1;
    rRecord.m_bRooted = 0;
}

void Starwake_VorkanSpeechController::Reset()
{
    // Clears the whole array, not just the records in use; the zero count is what makes the next
    // Update scan.
    for (Record& rRecord : m_aRecords)
        Clear(rRecord);
    m_iRecordCount = 0;
}

void Starwake_VorkanSpeechController::FindRecords()
{
    OvAnimationManager* pManager = OvAnimationManager::Get();
    if (!pManager)
        return;
    for (OvSgNode* pNode = pManager->GetFirstSgNode(); pNode && m_iRecordCount < int32_t(VORKAN_SPEECH_RECORDS);
         pNode = pNode->m_pNextInstance)
    {
        // The exact class test is what makes the static_cast below valid; animators of a derived
        // class are passed over.
        if (pNode->GetRtti() != &OvSgAnimatorNode::s_Rtti || !NameHas(pNode, "OV_ANIMATOR_vorkan"))
            continue;
        auto* pAnimator = static_cast<OvSgAnimatorNode*>(pNode);
        // Tested before a slot is touched, so a rejected rig leaves no half-filled record.
        const int32_t iTalk = FoeFindJointByLeaf(pAnimator, "OV_ENTITY_Talk");
        if (iTalk == -1)
            continue;
        Record& rRecord = m_aRecords[m_iRecordCount];
        Clear(rRecord);
        FoeHold(rRecord.m_pAnimator, pAnimator);
        rRecord.m_iTalkJoint = iTalk;
        // Rigs come in two layouts: the head hangs under a "root" child or directly under the
        // animator. IsSpeaking picks its height test by the same flag.
        OvSgNode* pBase = FirstChildWith(pAnimator, "root");
        rRecord.m_bRooted = pBase ? 1u : 0u;
        if (!pBase)
            pBase = pAnimator;
        OvSgNode* pHead = FirstChildWith(pBase, "head");
        for (OvSgNode* pChild = pHead ? pHead->GetFirstChild() : nullptr; pChild; pChild = pChild->GetNextSibling())
        {
            if (NameHas(pChild, "OV_ENTITY_LightL_On"))
                FoeHold(rRecord.m_pLeftOn, pChild);
            else if (NameHas(pChild, "OV_ENTITY_LightR_On"))
                FoeHold(rRecord.m_pRightOn, pChild);
            else if (NameHas(pChild, "OV_ENTITY_LightL_Off"))
                FoeHold(rRecord.m_pLeftOff, pChild);
            else if (NameHas(pChild, "OV_ENTITY_LightR_Off"))
                FoeHold(rRecord.m_pRightOff, pChild);
        }
        // Counted even when the lights were not found. Update skips such a rig, and the count
        // above zero keeps the scan from running again in each frame.
        ++m_iRecordCount;
    }
}

// Needs a non-null animator; Update has checked it before the call.
bool Starwake_VorkanSpeechController::IsSpeaking(const Record& rRecord)
{
    OvSgAnimatorNode* pAnimator = rRecord.m_pAnimator;
    const uint32_t uiBuffer = FrameBufferIndex.load();
    const OvMatrix44* pJoints = pAnimator->GetChannelMatrices(uiBuffer);
    // The joint index dates from the scan, so it is checked against the present channel count
    // before it is used.
    const bool bJoint = rRecord.m_iTalkJoint >= 0 && uint32_t(rRecord.m_iTalkJoint) < pAnimator->GetChannelCount() &&
                        pJoints;
    const float* pfRow = bJoint ? pJoints[rRecord.m_iTalkJoint].m[3] : nullptr;
    // Measured in the rig's own space: a joint at -1.0 counts as speaking, one at -1.2 does not.
    if (!rRecord.m_bRooted)
        return (pfRow ? pfRow[1] : 0.0f) > kUnrootedThreshold;
    float y = 0.0f;
    if (pfRow)
    {
        y = pfRow[1];
        if (auto* pParent = dynamic_cast<OvSgTransformNode*>(pAnimator->GetParent()))
        {
            const OvMatrix44& rWorld = pParent->GetWorldMatrix(uiBuffer);
            // Only the height is wanted, so this is just the y column of the joint's translation
            // row times the parent's matrix.
            y = pfRow[0] * rWorld.m[0][1] + pfRow[1] * rWorld.m[1][1] + pfRow[2] * rWorld.m[2][1] +
                pfRow[3] * rWorld.m[3][1];
        }
    }
    return y + pAnimator->GetWorldMatrix(uiBuffer).GetTranslation().y > kRootedThreshold;
}

void Starwake_VorkanSpeechController::Update()
{
    if (m_iRecordCount == 0)
        FindRecords();
    const float fStep = kLightRate * OvSgNode::GetClockDeltaTime();
    for (int32_t i = 0; i < m_iRecordCount; ++i)
    {
        Record& rRecord = m_aRecords[i];
        // A rig or light taken out of its scene drives nothing.
        if (!IsPresent(rRecord.m_pAnimator) || (rRecord.m_pAnimator->m_uiExtFlags & Bnf_SerialiseExt))
            continue;
        // A light that was never found is null and fails this test too. The level then stays where
        // it was.
        if (!IsPresent(rRecord.m_pLeftOn) || !IsPresent(rRecord.m_pRightOn))
            continue;
        const float fLevel = rRecord.m_fLevel + (IsSpeaking(rRecord) ? fStep : -fStep);
        // Without the clamp the level would go on rising through a long speech and the lights
        // would go out late: 0.95 + 0.133 is held at 1.
        rRecord.m_fLevel = std::clamp(fLevel, 0.0f, 1.0f);
        SetAlpha(rRecord.m_pLeftOn, rRecord.m_fLevel);
        SetAlpha(rRecord.m_pRightOn, rRecord.m_fLevel);
    }
}
