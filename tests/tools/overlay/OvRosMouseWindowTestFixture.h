#pragma once
// Set-up of the edit window tests: the overlay's recording set-up (texts, 2D
// shapes) with a debug-draw manager that also records the gizmo calls and lets
// a test choose the ring angle the rotation gizmo picks; an edit window; a fake
// keyboard and mouse bound to the overlay; a camera at (0, 0, -20) looking down
// +z made active; a game window in the window manager's list with one scene, to
// which the tests add boxes of known bounds; and a clock whose time the tests set.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/OvBoundingBox.h"
#include "core/OvSgTransformNode.h"
#include "platform/OvKeyboard.h"
#include "platform/OvMouse.h"
#include "render/OvDisplayList.h"
#include "runtime/OvClockManager.h"
#include "tests/tools/overlay/OvRosWindowsTestFixture.h"
#include "tools/overlay/OvRosMouseWindowNode.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"
#include "world/OvSgSceneNode.h"

// One gizmo call: which operation, its matrix, the axis or selected axis, and
// whether a colour was given (and which).
struct OvRecordedGizmo
{
    std::string m_Kind;
    OvMatrix44 m_Matrix;
    uint32_t m_uiAxis = 0;
    std::optional<uint32_t> m_Colour;
};

class OvGizmoRecordingDraw : public OvRecordingDraw
{
public:
    static std::optional<uint32_t> Colour(const uint32_t* p)
    {
        return p ? std::optional<uint32_t>(*p) : std::nullopt;
    }
    void DrawAxisArrow(const OvMatrix44& m, uint32_t uiColour, float fSize, uint32_t uiAxis, int bSc) override
    {
        m_Gizmos.push_back({"Arrow", m, uiAxis, uiColour});
        OvDebugManager::DrawAxisArrow(m, uiColour, fSize, uiAxis, bSc);
    }
    void DrawAxisArrows(const OvMatrix44& m, float fSize, int bSc, const uint32_t* p) override
    {
        m_Gizmos.push_back({"Arrows", m, 0, Colour(p)});
        OvDebugManager::DrawAxisArrows(m, fSize, bSc, p);
    }
    void DrawAxisArrowsColours(const OvMatrix44& m, float fSize, int bSc, uint32_t x, uint32_t y, uint32_t z) override
    {
        m_Gizmos.push_back({"ArrowsColours", m, 0, x});
        OvDebugManager::DrawAxisArrowsColours(m, fSize, bSc, x, y, z);
    }
    void DrawAxisCubeHandles(const OvMatrix44& m, float fSize, int bSc, const uint32_t* p) override
    {
        m_Gizmos.push_back({"Cubes", m, 0, Colour(p)});
        OvDebugManager::DrawAxisCubeHandles(m, fSize, bSc, p);
    }
    void DrawAxisPlateHandles(const OvMatrix44& m, float fSize, int bSc, const uint32_t* p) override
    {
        m_Gizmos.push_back({"Plates", m, 0, Colour(p)});
        OvDebugManager::DrawAxisPlateHandles(m, fSize, bSc, p);
    }
    void DrawLines2D(const OvVector4* pPoints, const uint32_t* puiColours, uint32_t uiCount) override
    {
        for (uint32_t i = 0; i + 1 < uiCount; i += 2)
            m_Lines2D.push_back({{pPoints[i].x, pPoints[i].y, pPoints[i + 1].x, pPoints[i + 1].y},
                                 puiColours[i],
                                 puiColours[i + 1]});
        OvDebugManager::DrawLines2D(pPoints, puiColours, uiCount);
    }
    // With a ring angle set, the gizmo answers as if the pointer stood on that
    // angle of the grabbed ring (or of ring 1 when picking).
    void DrawRotationGizmo(const OvMatrix44& m, const float* pfCurrent, OvVector4& rResult, const OvVector4& rPick,
                           uint32_t uiAxis, uint32_t& ruiSelected, float fSize, int bSc) override
    {
        if (!m_RingAngle)
        {
            OvDebugManager::DrawRotationGizmo(m, pfCurrent, rResult, rPick, uiAxis, ruiSelected, fSize, bSc);
            return;
        }
        ruiSelected = uiAxis == 0 ? 1 : uiAxis;
        rResult = OvVector4();
        (&rResult.x)[ruiSelected - 1] = *m_RingAngle;
    }
    std::vector<OvRecordedGizmo> Of(const std::string& rKind) const
    {
        std::vector<OvRecordedGizmo> found;
        for (const OvRecordedGizmo& r : m_Gizmos)
            if (r.m_Kind == rKind)
                found.push_back(r);
        return found;
    }
    std::vector<OvRecordedGizmo> m_Gizmos;
    std::vector<OvRecordedShape> m_Lines2D;
    std::optional<float> m_RingAngle;
};

// A transform node whose box is given around its world position, and which
// counts its attribute-change notifications and editor-listener calls.
template <class Base>
class OvTestBoxNodeOf : public Base
{
public:
    int GetBoundingBox(OvBoundingBox& box) override
    {
        if (!m_bHasBox)
            return 0;
        const OvVector3 at = this->GetWorldPosition();
        box = OvBoundingBox(at - m_vHalf, at + m_vHalf);
        return 1;
    }
    void OnAttributesChanged(int iReason) override
    {
        ++m_iChanges;
        Base::OnAttributesChanged(iReason);
    }
    void NotifyEditorListener() override { ++m_iListened; }
    OvVector3 m_vHalf{1.0f, 1.0f, 1.0f};
    bool m_bHasBox = true;
    int m_iChanges = 0;
    int m_iListened = 0;
};
using OvTestBoxNode = OvTestBoxNodeOf<OvSgTransformNode>;

class OvRosMouseWindowTest : public OvROSTest
{
protected:
    void SetUp() override
    {
        OvROSTest::SetUp();
        if (HasFatalFailure())
            return;
        m_pOverlay->DeleteRuntimeData();
        delete m_pOverlay;
        m_pTexts = new OvRecordingOverlay;
        InstallOverlay(m_pTexts);
        m_pSavedDebug = OvDebugManager::s_pInstance;
        m_pShapes = new OvGizmoRecordingDraw;
        m_pDraw = m_pShapes;
        m_pDraw->m_uiExtFlags |= Bnf_Static;
        OvDebugManager::s_pInstance = m_pDraw;
        ASSERT_EQ(m_pDraw->CreateRuntimeData(), 1);

        m_pOverlay->SetInputDevices(&m_Keyboard, &m_Mouse);
        m_pOverlay->InputMode = OVROS_MODE_DISABLED;
        m_pApp->m_iRunState = 1;

        m_pCameras = OvCameraManager::Get();
        ASSERT_NE(m_pCameras, nullptr);
        m_pCamera = new OvSgCameraNode;
        m_pCamera->AddRef();
        m_pCamera->Translate = OvVector3(0.0f, 0.0f, -20.0f);
        m_pCamera->OnAttributesChanged(0);
        m_pCamera->NearZ = 1.0f;
        m_pCamera->FarZ = 500.0f;
        m_pCamera->Update();
        m_pCameras->SetActiveCamera(m_pCamera);

        m_pGameWindow = m_pWindows->SpawnWindow();
        ASSERT_NE(m_pGameWindow, nullptr);
        m_pWindows->AddWindowToRenderList(m_pGameWindow);
        m_pScene = new OvSgSceneNode;
        m_pScene->AddRef();
        m_pGameWindow->AddScene(m_pScene);

        m_pEdit = new OvRosMouseWindowNode;
        m_pEdit->AddRef();
        m_pEdit->SetViewport(0.0f, 0.0f, 1000.0f, 1000.0f);
        m_pWindows->SetCurrentWindow(m_pEdit);

        OvRosMouseWindowNode::GetFrameStats() = OvRosFrameStats{};
        OvRosMouseWindowNode::s_LastDragOffset = OvVector3();
        OvSetDisplayListSelector(-1);
        m_pClock = OvClockManager::Get();
        ASSERT_NE(m_pClock, nullptr);
        m_pClock->SetTimeSource(&ReadTestTime, this);
        m_pClock->SetRealTimeSource(&ReadTestTime, this);
        StartTime = OvTimeval{};
        m_Time = OvTimeval{100, 0};
    }

    void TearDown() override
    {
        if (m_pClock)
        {
            m_pClock->SetTimeSource(nullptr, nullptr);
            m_pClock->SetRealTimeSource(nullptr, nullptr);
        }
        OvSetDisplayListSelector(-1);
        if (m_pWindows)
            m_pWindows->SetCurrentWindow(m_pScreenWindow);
        OvNodeBase::Release(m_pEdit);
        for (OvSgTransformNode* pNode : m_Nodes)
        {
            pNode->RemoveFromTree(0, 0);
            OvNodeBase::Release(pNode);
        }
        if (m_pGameWindow && m_pScene)
            m_pGameWindow->RemoveScene(m_pScene);
        OvNodeBase::Release(m_pScene);
        OvNodeBase::Release(m_pGameWindow);
        if (m_pCameras)
            m_pCameras->SetActiveCamera(nullptr);
        OvNodeBase::Release(m_pCamera);
        if (m_pOverlay)
            m_pOverlay->SetInputDevices(nullptr, nullptr);
        if (m_pApp)
        {
            m_pApp->m_pSelectedNode = nullptr;
            m_pApp->m_pInspectedNode = nullptr;
        }
        OvROSTest::TearDown();
    }

    static OvTimeval ReadTestTime(void* pUser) { return static_cast<OvRosMouseWindowTest*>(pUser)->m_Time; }

    // A box node of half extent h at p, in the scene (or under the parent).
    template <class Node = OvTestBoxNode>
    Node* AddBox(const char* pcName, const OvVector3& p, float h = 1.0f, OvSgNode* pParent = nullptr)
    {
        auto* pNode = new Node;
        pNode->AddRef();
        pNode->SetName(pcName);
        pNode->m_vHalf = OvVector3(h, h, h);
        (pParent ? pParent : m_pScene)->AddChild(pNode);
        pNode->Translate = p;
        pNode->ApplyManipulators();
        m_Nodes.push_back(pNode);
        return pNode;
    }

    // Points the pick ray from the camera at a world point.
    void AimAt(const OvVector3& rTarget)
    {
        m_pEdit->m_PickRayOrigin = OvVector3(0.0f, 0.0f, -20.0f);
        OvVector3 d = rTarget - m_pEdit->m_PickRayOrigin;
        m_pEdit->m_PickRayDirection = d * (1.0f / d.Length());
    }

    // Keys pressed (and held) for the next frame; the previous frame's let go.
    void Keys(std::initializer_list<uint32_t> pressed, std::initializer_list<uint32_t> held = {})
    {
        for (uint32_t i = 0; i < 256; ++i)
            m_Keyboard.m_auiPressed[i] = m_Keyboard.m_auiCurrent[i] = 0;
        for (uint32_t k : pressed)
            m_Keyboard.m_auiPressed[k] = m_Keyboard.m_auiCurrent[k] = 1;
        for (uint32_t k : held)
            m_Keyboard.m_auiCurrent[k] = 1;
    }
    void Buttons(uint32_t uiHeld, uint32_t uiPressed = 0)
    {
        m_Mouse.m_uiHeld = uiHeld;
        m_Mouse.m_uiPressed = uiPressed;
    }
    // One frame of the window's contents hook.
    void Frame()
    {
        m_pEdit->DrawContents();
        Keys({});
    }

    std::vector<OvRecordedText> TextsOf(const std::string& rText) const
    {
        std::vector<OvRecordedText> found;
        for (const OvRecordedText& rCall : m_pTexts->m_Texts)
            if (rCall.m_Text == rText)
                found.push_back(rCall);
        return found;
    }
    std::string StatsText() const
    {
        for (const OvRecordedText& rCall : m_pTexts->m_Texts)
            if (rCall.m_Text.rfind("Fb Addr:", 0) == 0)
                return rCall.m_Text;
        return "";
    }
    void Forget()
    {
        m_pTexts->m_Texts.clear();
        m_pShapes->Forget();
        m_pShapes->m_Gizmos.clear();
        m_pShapes->m_Lines2D.clear();
        m_pRecorder->m_Strips.clear();
    }

    OvRecordingOverlay* m_pTexts = nullptr;
    OvGizmoRecordingDraw* m_pShapes = nullptr;
    OvBaseKeyboard m_Keyboard;
    OvMouse m_Mouse;
    OvCameraManager* m_pCameras = nullptr;
    OvSgCameraNode* m_pCamera = nullptr;
    OvSgWindowNode* m_pGameWindow = nullptr;
    OvSgSceneNode* m_pScene = nullptr;
    OvRosMouseWindowNode* m_pEdit = nullptr;
    OvClockManager* m_pClock = nullptr;
    OvTimeval m_Time;
    std::vector<OvSgTransformNode*> m_Nodes;
};
