#pragma once
// What the stream, queue and animator-frame tests share: stream definitions
// written by the writer and loaded through the real loader, rigs made in code,
// animators under a scene root, and the clean-up of everything they made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/OvDefAnimatorHeader.h"
#include "anim/OvSgAnimStreamNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OvFrameBufferIndex.h"

#include "OvAnimTestFixture.h"

class OvStreamTest : public OvAnimImageTest
{
protected:
    ~OvStreamTest() override
    {
        for (auto it = m_Nodes.rbegin(); it != m_Nodes.rend(); ++it)
        {
            (*it)->RemoveFromTree(1, 0);
            (*it)->DeleteRuntimeData();
        }
        for (OvSgNode* pNode : m_Nodes)
            OvNodeBase::Release(pNode);
        for (OvDefNode* pDef : m_Defs)
        {
            pDef->RemoveFromTree(1, 0);
            OvNodeBase::Release(pDef);
        }
        m_App.FlushDeferred();
        if (OvAnimationManager* pManager = OvAnimationManager::Get())
        {
            pManager->SetPaused(0);
            pManager->SetSpeed(1.0f);
        }
    }
    template <class T>
    T* Keep(T* pNode)
    {
        pNode->AddRef();
        m_Nodes.push_back(pNode);
        return pNode;
    }
    // A rig of named channels (parents in order, bind poses identity unless given).
    OvDefAnimatorNode* Rig(const std::vector<std::string>& names, const std::vector<int32_t>& parents,
                           const std::vector<uint32_t>& flags = {}, const std::vector<OvMatrix44>& binds = {},
                           uint16_t uiExtras = 0, uint16_t uiGroups = 0)
    {
        OvAnimatorRig rig;
        rig.m_uiChannelCount = uint32_t(names.size()) - uiExtras;
        rig.m_uiExtraCount = uiExtras;
        rig.m_uiGroupCount = uiGroups;
        for (size_t i = 0; i < names.size(); ++i)
        {
            if (i < rig.m_uiChannelCount)
                rig.m_BindMatrices.push_back(i < binds.size() ? binds[i] : OvMatrix44::Identity);
            rig.m_Links.push_back(OvAnimatorLink{i < flags.size() ? flags[i] : 0u, i < parents.size() ? parents[i] : -1});
            rig.m_Names.push_back(names[i]);
            rig.m_HasName.push_back(1);
        }
        auto* pDef = new OvDefAnimatorNode;
        pDef->AddRef();
        m_Defs.push_back(pDef);
        pDef->SetRig(rig);
        return pDef;
    }
    // An animator of the rig under a scene root the frame updates.
    OvSgAnimatorNode* Animator(OvDefAnimatorNode* pRig, OvSgNode* pParent = nullptr)
    {
        if (!pParent)
        {
            pParent = Keep(new OvSgTransformNode);
            pParent->m_uiBaseFlags |= 0x181u;
            m_App.m_SceneRoots.push_back(pParent);
        }
        auto* pAnimator = static_cast<OvSgAnimatorNode*>(pRig->CreateInstance(0, nullptr, pParent, 0));
        m_Nodes.push_back(pAnimator);
        pAnimator->m_uiBaseFlags |= 0x181u;
        return pAnimator;
    }
    // A stream instance of a definition, held by the test.
    OvSgAnimStreamNode* Stream(OvDefAnimStreamNode* pDef, OvSgNode* pParent = nullptr)
    {
        auto* pStream = static_cast<OvSgAnimStreamNode*>(pDef->CreateInstance(0, nullptr, pParent, 1));
        m_Nodes.push_back(pStream);
        return pStream;
    }
    uint32_t Bank() const { return FrameBufferIndex.load() & 1u; }

    std::vector<OvSgNode*> m_Nodes;
    std::vector<OvDefNode*> m_Defs;
};

// A curve over two keys.
inline OvPackAnimCurve Line(uint16_t uiWord, float fFrom, float fTo, float fEnd = 1.0f, bool bStep = false)
{
    return OvPackAnimCurve::FromPairs(uiWord, {{0.0f, fFrom}, {fEnd, fTo}}, bStep);
}

// A channel of one curve (scalar words only need no rotation).
inline OvPackAnimChannel Scalar(uint16_t uiWord, float fFrom, float fTo, float fEnd = 1.0f)
{
    OvPackAnimChannel channel;
    channel.m_Curves.push_back(Line(uiWord, fFrom, fTo, fEnd));
    return channel;
}

// A full channel: rotation (q0 to q1), scale 1 and a translation from p0 to p1.
inline OvPackAnimChannel Full(const OvQuaternion& q0, const OvQuaternion& q1, const OvVector3& p0, const OvVector3& p1,
                              float fEnd = 1.0f)
{
    OvPackAnimChannel channel;
    channel.AddRotation({0.0f, fEnd}, {q0, q1});
    for (uint16_t w = 4; w < 7; ++w)
        channel.m_Curves.push_back(Line(w, 1.0f, 1.0f, fEnd));
    channel.m_Curves.push_back(Line(8, p0.x, p1.x, fEnd));
    channel.m_Curves.push_back(Line(9, p0.y, p1.y, fEnd));
    channel.m_Curves.push_back(Line(10, p0.z, p1.z, fEnd));
    return channel;
}

// A stream of one named channel moving from one position to another over fEnd seconds.
inline OvPackAnimStreamInput OneChannel(const std::string& name, const OvVector3& from, const OvVector3& to, float fEnd,
                                        uint32_t uiFlags = 0)
{
    OvPackAnimStreamInput input;
    input.m_fEndTime = fEnd;
    input.m_fDuration = fEnd;
    input.m_uiFlags = uiFlags;
    input.m_Channels = {Full(OvQuaternion(), OvQuaternion(), from, to, fEnd)};
    input.m_ChannelNames = {name};
    return input;
}
