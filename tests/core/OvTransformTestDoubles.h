#pragma once
// Test doubles of the neighbours that transform nodes read: an animator ('OAMS')
// with settable channel arrays per frame buffer, a scene root ('OSCN'), a camera
// with a plane set, an entity ('OSEN') with section boxes and render words, a
// transform definition whose CreateInstance makes plain transform instances, and
// a test application that answers the active camera and the frame counter and
// records DrawWorldText.
//
// The class records are inline variables, so every test file of the folder may
// include this header and the records still exist once.
// Ownership: as any node; the application holds no references. Thread: the test's.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OvTestApplication.h"
#include "core/OV_RTTI.h"
#include "core/OvBoundingBox.h"
#include "core/OvDefTransformNode.h"
#include "core/OvPlaneSet.h"
#include "core/OvSgTransformNode.h"
#include "core/OvTransformNeighbours.h"
#include "core/OvVector3.h"

// An animator: its channel count, extra count and arrays are what the test sets.
// An array left empty is answered as missing.
class OvTestAnimator : public OvSgTransformNode, public OvAnimatorChannels
{
    OV_DECLARE_NODE_CLASS(OvTestAnimator)

public:
    OvAnimatorChannels* GetAnimatorChannels() override { return this; }
    uint32_t GetChannelCount() const override { return m_uiChannelCount; }
    uint16_t GetExtraChannelCount() const override { return m_uiExtraCount; }
    const OvAnimatorChannelState* GetChannelStates(uint32_t uiBuffer) const override
    {
        return m_States[uiBuffer & 1u].empty() ? nullptr : m_States[uiBuffer & 1u].data();
    }
    const OvMatrix44* GetChannelMatrices(uint32_t uiBuffer) const override
    {
        return m_Matrices[uiBuffer & 1u].empty() ? nullptr : m_Matrices[uiBuffer & 1u].data();
    }
    const OvMatrix44* GetRenderChannelMatrices(uint32_t uiBuffer) const override
    {
        return m_RenderMatrices[uiBuffer & 1u].empty() ? nullptr : m_RenderMatrices[uiBuffer & 1u].data();
    }
    // The same channel matrices in both frame buffers; the count follows them.
    void SetChannels(const std::vector<OvMatrix44>& matrices)
    {
        m_Matrices[0] = m_Matrices[1] = matrices;
        m_uiChannelCount = uint32_t(matrices.size());
    }

    uint32_t m_uiChannelCount = 0;
    uint16_t m_uiExtraCount = 0;
    std::vector<OvAnimatorChannelState> m_States[2];
    std::vector<OvMatrix44> m_Matrices[2];
    std::vector<OvMatrix44> m_RenderMatrices[2];
};
inline OV_RTTI OvTestAnimator::s_Rtti(OV_CLASS_KIND_NODE, "OvTestAnimator", &OvSgTransformNode::s_Rtti,
                                      OvMakeClassId("OAMS"), 0, 720, nullptr, &OvNewObject<OvTestAnimator>);

// A scene root: a plain instance whose class id is the scene's.
class OvTestScene : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvTestScene)
};
inline OV_RTTI OvTestScene::s_Rtti(OV_CLASS_KIND_NODE, "OvTestScene", &OvSgNode::s_Rtti, OvMakeClassId("OSCN"), 0,
                                   240, nullptr, &OvNewObject<OvTestScene>);

// A camera: a transform node with view planes, or none.
class OvTestCamera : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvTestCamera)

public:
    const OvPlaneSet* GetViewPlanes() const override { return m_bHasPlanes ? &m_Planes : nullptr; }
    // Places the camera: its world matrix in both frame copies.
    void Place(const OvMatrix44& world)
    {
        m_LocalToWorld = world;
        m_WorldMatrix[0] = m_WorldMatrix[1] = world;
    }

    OvPlaneSet m_Planes;
    bool m_bHasPlanes = true;
};
inline OV_RTTI OvTestCamera::s_Rtti(OV_CLASS_KIND_NODE, "OvTestCamera", &OvSgTransformNode::s_Rtti,
                                    OvMakeClassId("OTCM"), 0, 1008, nullptr, &OvNewObject<OvTestCamera>);

// An entity: section boxes, render words and a counted section-bounds hook. Its
// bounding box is its first section box, else the transform node's cube.
class OvTestEntity : public OvSgTransformNode, public OvEntitySections
{
    OV_DECLARE_NODE_CLASS(OvTestEntity)

public:
    OvTestEntity() { m_uiExtFlags |= Bnf_SectionBounds; }
    OvEntitySections* GetEntitySections() override { return this; }
    void UpdateSectionBounds() override { ++m_iSectionBoundsCalls; }
    int GetBoundingBox(OvBoundingBox& box) override
    {
        if (m_Boxes.empty())
            return OvSgTransformNode::GetBoundingBox(box);
        box = m_Boxes[0];
        return 1;
    }
    uint32_t GetSectionBoxCount() const override { return uint32_t(m_Boxes.size()); }
    OvBoundingBox* GetSectionBox(uint32_t i) override { return &m_Boxes[i]; }
    void AddSectionBox(const OvBoundingBox& box) override { m_Boxes.push_back(box); }
    OvEntityRenderWords* GetRenderWords() override { return &m_Words; }

    std::vector<OvBoundingBox> m_Boxes;
    OvEntityRenderWords m_Words{};
    int m_iSectionBoundsCalls = 0;
};
inline OV_RTTI OvTestEntity::s_Rtti(OV_CLASS_KIND_NODE, "OvTestEntity", &OvSgTransformNode::s_Rtti,
                                    OvMakeClassId("OSEN"), 0, 1024, nullptr, &OvNewObject<OvTestEntity>);

// A transform definition whose instances are plain transform nodes, made as every
// derived definition makes them: Instantiate, then InitInstance with its channel.
class OvTestTransformDef : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvTestTransformDef)

public:
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        OvSgTransformNode* pInstance = new OvSgTransformNode;
        pInstance->AddRef();
        Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
        InitInstance(pInstance, m_iAnimatorControlChannelIndex);
        return pInstance;
    }
};
inline OV_RTTI OvTestTransformDef::s_Rtti(OV_CLASS_KIND_NODE, "OvTestTransformDef", &OvDefTransformNode::s_Rtti,
                                          OvMakeClassId("OTTD"), 0, 304, nullptr, &OvNewObject<OvTestTransformDef>);

// The application with an active camera, a frame counter and a recording world-text sink.
class OvTransformTestApplication : public OvTestApplication
{
public:
    struct WorldText
    {
        uint32_t m_uiColour;
        OvVector3 m_Position;
        std::string m_Text;
        float m_fScale;
    };

    OvSgTransformNode* GetActiveCamera() override { return m_pCamera; }
    uint32_t GetFrameCount() const override { return m_uiFrameCount; }
    void DrawWorldText(uint32_t uiColour, const OvVector3& position, const char* pcText, float fScale) override
    {
        m_Texts.push_back({uiColour, position, pcText ? pcText : "", fScale});
    }

    OvSgTransformNode* m_pCamera = nullptr;  // no reference
    uint32_t m_uiFrameCount = 0;
    std::vector<WorldText> m_Texts;
};

// The fixture of the transform tests: builds the class records once, installs the
// test application, and takes every node a test makes apart at the end.
class OvTransformTestBase : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void TearDown() override
    {
        m_App.m_pCamera = nullptr;
        for (OvSgNode* pNode : m_Held)
            pNode->RemoveFromTree(1, 0);
        for (OvSgNode* pNode : m_Held)
            OvNodeBase::Release(pNode);
        m_Held.clear();
        for (OvDefNode* pDef : m_HeldDefs)
            OvNodeBase::Release(pDef);
        m_HeldDefs.clear();
        m_App.FlushDeferred();
    }

    // A node held by the test until the end, past its first update (no reset
    // pending), linked behind pParent's children when one is given.
    template <class T = OvSgTransformNode>
    T* Make(const char* pcName, OvSgNode* pParent = nullptr)
    {
        T* pNode = new T;
        pNode->m_uiBaseFlags &= ~Bnf_ResetPending;
        pNode->SetName(pcName);
        pNode->AddRef();
        m_Held.push_back(pNode);
        if (pParent)
            pParent->AddChild(pNode);
        return pNode;
    }
    template <class T = OvTestTransformDef>
    T* MakeDef(const char* pcName)
    {
        T* pDef = new T;
        pDef->SetName(pcName);
        pDef->AddRef();
        m_HeldDefs.push_back(pDef);
        return pDef;
    }
    // Keeps an instance a definition returned (with its reference) until the end.
    OvSgTransformNode* Hold(OvSgNode* pInstance)
    {
        m_Held.push_back(pInstance);
        return dynamic_cast<OvSgTransformNode*>(pInstance);
    }

    static OvMatrix44 Translation(float x, float y, float z)
    {
        OvMatrix44 m;
        m.SetTranslation(OvVector3(x, y, z));
        return m;
    }
    static OvMatrix44 Euler(float x, float y, float z, const OvVector3& translation = OvVector3())
    {
        OvMatrix44 m;
        m.SetRotationEulerDegrees(OvVector3(x, y, z));
        m.SetTranslation(translation);
        return m;
    }
    static void ExpectNear(const OvMatrix44& actual, const OvMatrix44& expected, float fTolerance = 1e-4f)
    {
        for (int r = 0; r < 4; ++r)
        {
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(actual.m[r][c], expected.m[r][c], fTolerance) << "entry [" << r << "][" << c << "]";
        }
    }
    static void ExpectNear(const OvVector3& actual, const OvVector3& expected, float fTolerance = 1e-4f)
    {
        EXPECT_NEAR(actual.x, expected.x, fTolerance);
        EXPECT_NEAR(actual.y, expected.y, fTolerance);
        EXPECT_NEAR(actual.z, expected.z, fTolerance);
    }

    OvTransformTestApplication m_App;
    std::vector<OvSgNode*> m_Held;
    std::vector<OvDefNode*> m_HeldDefs;
};
