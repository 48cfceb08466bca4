// The overlay's hot keys: one pass over the shortcut table per frame, switching
// engine debug views and render settings, moving the debug cameras, driving the
// clock and writing memory reports. Managers the table names in quotes are found
// by name and skipped while the program has none.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "anim/OvAnimationManager.h"
#include "anim/OvSgAnimatorNode.h"
#include "audio/OvAudioManagerBase.h"
#include "core/OV_RTTI.h"
#include "core/OvFile.h"
#include "core/OvRandom.h"
#include "core/OvSgNode.h"
#include "physics/OvPhysicsDebugDrawSink.h"
#include "platform/OvKeyboard.h"
#include "render/OvAreaManager.h"
#include "render/OvEntityManager.h"
#include "render/OvPVSManager.h"
#include "render/OvRenderState.h"
#include "render/OvSgLocatorNode.h"
#include "render/debug/OvGadgetManager.h"
#include "render/gl/OvDefMaterialNodeBase.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvSgWindowNode.h"
#include "render/gl/OvTextureManager.h"
#include "render/gl/OvWindowManagerBase.h"
#include "render/light/OvLightManager.h"
#include "render/light/OvShadowManager.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManagerBase.h"
#include "runtime/OvMemoryManager.h"
#include "tools/overlay/OvROSManager.h"
#include "tools/overlay/OvRosSgWindowNode.h"
#include "world/OvCameraManager.h"
#include "world/OvSceneGraphManager.h"
#include "world/OvSgCameraNode.h"

namespace
{
// Keyboard usages of the table.
enum : uint32_t
{
    // The values are the USB HID keyboard usage codes, the same numbers WasKeyReleased and IsHeld
    // take below.
    kKeyC = 0x06,
    kKeyD = 0x07,
    kKeyF = 0x09,
    kKeyG = 0x0A,
    kKeyL = 0x0F,
    kKeyM = 0x10,
    kKeyP = 0x13,
    kKeyR = 0x15,
    kKeyS = 0x16,
    kKeyT = 0x17,
    kKeyU = 0x18,
    kKeyV = 0x19,
    kKeyW = 0x1A,
    kKeyX = 0x1B,
    kKeyY = 0x1C,
    // The digits 1 to 5 have consecutive usages, so HandleDebugMenu reaches them as kKey1 + i with
    // i from 0 to 4.
    kKey1 = 0x1E,
    kBackspace = 0x2A,
    kMinus = 0x2D,
    kEquals = 0x2E,
    kHash = 0x32,
    kSemicolon = 0x33,
    kF2 = 0x3B,
    kF3 = 0x3C,
    kF4 = 0x3D,
    kF5 = 0x3E,
    kF6 = 0x3F,
    kF7 = 0x40,
    kF8 = 0x41,
    kF9 = 0x42,
    kF10 = 0x43,
    kF11 = 0x44,
    kHome = 0x4A,
    kPadMinus = 0x56,
    kPadPlus = 0x57,
    // Keypad 1 to 6 run from 0x59 to 0x5E without a gap; the background loop relies on this when
    // it tests kPad1 + i.
    kPad1 = 0x59,
    kPad7 = 0x5F,
    kPad8 = 0x60,
    kPad0 = 0x62,
    kLeftCtrl = 0xE0,
    kLeftShift = 0xE1,
    kLeftAlt = 0xE2,
    kRightCtrl = 0xE4,
    kRightShift = 0xE5,
};

// Manager flag-word bits of a manager's own debug drawing.
constexpr uint32_t kDebugBit4 = 0x10u;
// Both drawing bits, 0x10 and 0x20. FullSwitch raises the pair, BasicSwitch raises only kDebugBit4
// out of it.
constexpr uint32_t kDebugBits = 0x30u;
// Render flag word bits (the entity manager's shared render state).
constexpr uint32_t kRenderWireframe = 0x1u;
// These bits sit in one word with the wireframe bit, so the keys flip them with XOR and leave the
// rest of the word as it is.
constexpr uint32_t kRenderTexturesOff = 0x2u;
constexpr uint32_t kRenderCullOff = 0x4u;

// The memory mark Ctrl+X takes and Shift+X reports from.
uint32_t g_uiMemoryMark = 0;

// Yields null both when there is no application and when no manager has that name. FullSwitch and
// BasicSwitch accept null, so the result can be handed straight to them.
OvManagerBase* ManagerNamed(const char* pcName)
{
    OvApp* pApp = OvGetApp();
    return pApp ? pApp->FindManager(pcName) : nullptr;
}

// Fetches a manager from the application's cached slots instead of by name. The dynamic_cast turns
// a slot holding another type into null, so callers have one test to make.
template <class T>
T* Cached(OvCachedManager eWhich)
{
    OvApp* pApp = OvGetApp();
    return pApp ? dynamic_cast<T*>(pApp->GetCachedManager(eWhich)) : nullptr;
}

// Flips a manager's debug view with both drawing bits. The bits are set or cleared outright
// according to the state before the flip, so whatever mixture they held, they agree with the
// active flag afterwards.
void FullSwitch(OvManagerBase* pManager)
{
    if (!pManager)
        return;
    const bool bWasOn = (pManager->m_uiBaseFlags & Bnf_ActiveDebugRender) != 0;
    pManager->m_uiBaseFlags ^= Bnf_ActiveDebugRender;
    if (bWasOn)
        pManager->m_uiManagerFlags &= ~kDebugBits;
    else
        pManager->m_uiManagerFlags |= kDebugBits;
}

// Flips a manager's debug view with only bit 0x10. Both bits are cleared first, so a manager that
// had 0x30 set comes out with 0x10 when the view goes on and with neither when it goes off.
void BasicSwitch(OvManagerBase* pManager)
{
    if (!pManager)
        return;
    pManager->m_uiBaseFlags ^= Bnf_ActiveDebugRender;
    pManager->m_uiManagerFlags &= ~kDebugBits;
    if (pManager->m_uiBaseFlags & Bnf_ActiveDebugRender)
        pManager->m_uiManagerFlags |= kDebugBit4;
}

const char* OnOff(bool bOn)
{
    return bOn ? "On" : "Off";
}

// Hands out the address of the shared render flag word, so a caller's XOR changes the state itself
// and not a copy. The result is null while there is no default render state, and callers test it
// before use.
uint32_t* RenderFlags()
{
    OvRenderStateBlock* pState = OvGetDefaultRenderState();
    return pState ? &pState->m_uiFlags : nullptr;
}

// Walks the list of definition nodes and marks each one's parameters as changed. The wireframe and
// backface culling keys call it after flipping their bit, so that materials built under the old
// flags are taken up again.
void RebuildAllMaterials()
{
    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    if (!pMaterials)
        return;
    for (OvDefNode* pDef = pMaterials->GetFirstDefNode(); pDef; pDef = pDef->m_pNextDef)
        pDef->m_uiExtFlags |= OV_MATERIAL_PARAMETERS_CHANGED;
}

// The grid gadget instance with a reference for the caller, or null.
OvSgNode* FindGrid()
{
    // The caller owes one Release for a grid it gets; the G and M keys each pay it at the end of
    // their block.
    OvGadgetManager* pGadgets = OvGadgetManager::Get();
    return pGadgets ? pGadgets->FindSgNodeByName("GadTools_Grid:0") : nullptr;
}

OvSgWindowNodeBase* MainWindow()
{
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    return pWindows ? pWindows->GetDefaultWindow() : nullptr;
}

// Shows or hides one overlay window; a window that was not created is passed as null and ignored.
// CaptureResetFlags comes after the flip, so it works on the new flags.
void ToggleWindow(OvRosSgWindowNode* pWindow)
{
    if (!pWindow)
        return;
    pWindow->m_uiBaseFlags ^= Bnf_ActiveRender;
    pWindow->CaptureResetFlags();
}

// The two rows of a clear colour and its grid tints.
struct Background
{
    uint32_t m_uiClear;
    float m_afMul[4];
    float m_afAdd[4];
};
// The row index is the keypad digit minus one. Keypad 2, for example, selects row 1: clear colour
// 0x00404040, tint factors of 0.6 and nothing added.
const Background s_aBackgrounds[6] = {
    {0x00000000u, {0.5f, 0.5f, 0.5f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
    {0x00404040u, {0.6f, 0.6f, 0.6f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
    {0x007F7F7Fu, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
    {0x00C0BFC0u, {1.0f, 1.0f, 1.0f, 1.0f}, {0.1f, 0.1f, 0.1f, 1.0f}},
    {0x00FFFFFFu, {1.0f, 1.0f, 1.0f, 1.0f}, {0.2f, 0.2f, 0.2f, 1.0f}},
    {0x0040C4FFu, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.3f, 0.5f, 1.0f}},
};

// The debug camera's preset view (rows 0 to 2 the axes, row 3 the position).
const OvMatrix44 s_PresetView(OvVector3(-0.5274993f, 0.0f, -0.8495684f), OvVector3(0.2769078f, 0.9454101f, -0.1719331f),
                              OvVector3(0.8031882f, -0.3259391f, -0.4987016f),
                              OvVector3(-302.15079f, 60.666721f, 111.392982f));

// Case-insensitive search for "shadow" at every start position. In "cam|ShadowA" the match begins
// at index 4. The p[i] test stops the comparison at the end of the name, and the cast to unsigned
// char is needed because tolower is undefined for negative char values. A null name counts as no
// match.
bool ContainsShadow(const char* pcName)
{
    static const char s_acShadow[] = "shadow";
    if (!pcName)
        return false;
    for (const char* p = pcName; *p; ++p)
    {
        size_t i = 0;
        while (s_acShadow[i] && p[i] && std::tolower(static_cast<unsigned char>(p[i])) == s_acShadow[i])
            ++i;
        if (!s_acShadow[i])
            return true;
    }
    return false;
}

// A random opaque clear colour for the main window; the grid keeps its tints.
void SetRandomClearColour(OvROSManager& rOverlay)
{
    // The top bit of each colour channel comes from the first number and the lower seven bits from
    // the second. The two masks do not overlap and together cover all 24 bits. With r1 =
    // 0x00FF0000 and r2 = 0x00123456 the parts are 0x800000 and 0x123456, which give 0xFF923456.
    const uint32_t r1 = OvRandom::Engine().Next();
    const uint32_t r2 = OvRandom::Engine().Next();
    rOverlay.SetBackgroundColours((r1 & 0x808080u) | (r2 & 0x7F7F7Fu) | 0xFF000000u, nullptr, nullptr);
}

// The second debug camera takes the debug camera's placement, lens and matrices,
// so the portal view can be inspected from outside the frozen frustum.
void CopyToSecondDebugCamera(OvCameraManager& rCameras)
{
    // The order matters here: placement, lens and matrices are copied first, then both cameras are
    // updated and committed, and the frustum is copied last so that it is the one the debug camera
    // holds after its update. Nothing is touched unless both cameras exist.
    OvSgCameraNode* pDebug = rCameras.GetDebugCamera();
    OvSgCameraNode* pSecond = rCameras.GetSecondDebugCamera();
    if (!pDebug || !pSecond)
        return;
    *pSecond->GetLocalMatrixForWrite() = *pDebug->GetLocalMatrix();
    pSecond->SetHorizFov(pDebug->HorizFov);
    pSecond->SetVertFov(pDebug->VertFov);
    pSecond->SetZoom(pDebug->m_fZoom);
    pSecond->SetNearZ(pDebug->NearZ);
    pSecond->SetFarZ(pDebug->FarZ);
    pSecond->m_View = pDebug->m_View;
    pSecond->m_Projection = pDebug->m_Projection;
    pSecond->m_ViewProjection = pDebug->m_ViewProjection;
    // Both cameras get the mark, so neither keeps a projection considered current from before the
    // copy.
    pSecond->m_bProjectionDirty = 1;
    pDebug->m_bProjectionDirty = 1;
    *pSecond->GetLocalMatrixForWrite() = *pDebug->GetLocalMatrix();
    pDebug->m_uiExtFlags |= Bnf_WorldChanged;
    pSecond->WorldMatrix() = pDebug->WorldMatrix();
    pSecond->Update();
    pDebug->Update();
    pDebug->CommitWorldMatrix();
    pSecond->CommitWorldMatrix();
    pSecond->m_Frustum = pDebug->m_Frustum;
}

// Writes a text file through the application's file manager; nothing when it
// cannot be opened.
template <class Write>
void WriteReportFile(const char* pcName, Write write)
{
    // This function owns the file and deletes it once the callback returns, so the callback must
    // not keep the pointer. The callback does not run at all when the file could not be opened.
    OvApp* pApp = OvGetApp();
    OvFile* pFile = pApp ? pApp->OpenTextForWrite(pcName) : nullptr;
    if (!pFile)
        return;
    write(pFile);
    delete pFile;
}
}  // namespace

// The part of a camera name after its last '/', '\' or '|' (searched from the
// second character on); the whole name when there is none.
const char* OvROSCameraShortName(const char* pcName)
{
    // The result points into the name passed in and lives only as long as that name.
    // "rig|cams/main" gives "main", "/main" stays whole because the search starts at its second
    // character, and "rig/" gives an empty string.
    if (!pcName)
        return "NoName";
    const char* pcShort = pcName;
    if (*pcName)
        for (const char* p = pcName + 1; *p; ++p)
            if (*p == '/' || *p == '\\' || *p == '|')
                pcShort = p + 1;
    return pcShort;
}

// The camera after pCurrent in the camera list that has no "shadow" in its
// name; at the end of the list, the list's first camera.
OvSgCameraNode* OvROSNextCamera(OvCameraManager* pCameras, OvSgNode* pCurrent)
{
    // With cameras A, ShadowB and C in the list, A leads to C and C leads back to A. A null
    // pCurrent also starts at the head. The head is taken without the name test, and pCameras must
    // not be null. The result is null when the list is empty or the node found is not a camera, so
    // callers check it.
    OvSgNode* pCandidate = pCurrent ? pCurrent->m_pNextInstance : nullptr;
    while (pCandidate && ContainsShadow(pCandidate->GetName()))
        pCandidate = pCandidate->m_pNextInstance;
    if (!pCandidate)
        pCandidate = pCameras->GetFirstSgNode();
    return dynamic_cast<OvSgCameraNode*>(pCandidate);
}

// Runs the whole shortcut table once. The blocks are independent tests made in a fixed order, not
// an else chain, so several keys released in one frame all take effect. Overlaps between shortcuts
// are kept apart only by the modifier tests, so a new entry on a used key has to exclude the
// modifiers of the existing ones.
void OvROSManager::HandleDebugMenu()
{
    OvApp* pApp = OvGetApp();
    if (!pApp || !OvMaterialManager::Get())
        return;
    OvBaseKeyboard* pKeys = m_pKeyboard;
    // The random background needs no key once it is on, so it keeps changing even while no
    // keyboard is attached.
    if (!pKeys)
    {
        if (m_iRandomBackground)
            SetRandomClearColour(*this);
        return;
    }
    // Toggles use the release, which comes once per key press; a held test in their place would
    // flip the setting again every frame.
    auto up = [pKeys](uint32_t uiKey) { return pKeys->WasKeyReleased(uiKey) != 0; };
    // True in every frame the key is down, for entries that should repeat, such as the time scale
    // steps.
    auto held = [pKeys](uint32_t uiKey) { return pKeys->IsHeld(uiKey) != 0; };
    // A modifier let go in the frame the key goes up was held with it: a quick
    // Shift+t whose two keys both go up between two frames is still Shift+t.
    auto modifier = [&](uint32_t uiKey) { return held(uiKey) || up(uiKey); };
    const bool bShift = modifier(kLeftShift) || modifier(kRightShift);
    const bool bCtrl = modifier(kLeftCtrl) || modifier(kRightCtrl);
    const bool bAlt = modifier(kLeftAlt);
    // Alt is not part of this test, so Alt with a plain key still acts as the plain key. Only the
    // F7 entries look at Alt.
    const bool bPlain = !bShift && !bCtrl;
    // One buffer serves all formatted messages. snprintf cuts text that does not fit, which
    // matters for camera names, whose length is not limited here.
    char acText[96];

    OvCameraManager* pCameras = OvCameraManager::Get();
    OvSgCameraNode* pDebugCamera = pCameras ? pCameras->GetDebugCamera() : nullptr;

    // F2 to F11: the managers' debug views.
    if (up(kF2) && bCtrl)
        FullSwitch(ManagerNamed("OvInputManager"));
    if (up(kF3) && bCtrl)
        BasicSwitch(ManagerNamed("OvTerrainManager"));
    if (up(kF2) && !bCtrl && !bShift)
        FullSwitch(ManagerNamed("OvEntityManager"));
    if (up(kF2) && !bCtrl && bShift)
    {
        // One switch for all locators, kept in the overlay rather than in the nodes, so locators
        // cannot drift into different states.
        m_uiLocatorDisplay ^= 1u;
        if (OvEntityManager* pEntities = OvEntityManager::Get())
        {
            for (OvSgNode* pNode = pEntities->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
            {
                // The flag is cleared on every entity node whichever way the switch goes, then
                // raised again for nodes whose class is exactly the locator class. Debug drawing
                // that another entity node had on is therefore turned off too.
                pNode->m_uiBaseFlags &= ~Bnf_ActiveDebugRender;
                if (m_uiLocatorDisplay && OV_RTTI::IsExactly(pNode->GetRtti(), &OvSgLocatorNode::s_Rtti))
                    pNode->m_uiBaseFlags |= Bnf_ActiveDebugRender;
            }
        }
    }
    if (up(kF3) && !bCtrl && !bShift)
        BasicSwitch(ManagerNamed("OvCameraManager"));
    if (up(kF3) && !bCtrl && bShift && pCameras)
    {
        pCameras->m_uiFlags ^= OV_CAMERA_FLAG_DEBUG_VIEW;
        // The active flag is assigned from the camera view flag, not flipped, so the two agree
        // afterwards even if plain F3 changed the active flag on its own in between.
        const bool bView = (pCameras->m_uiFlags & OV_CAMERA_FLAG_DEBUG_VIEW) != 0;
        pCameras->m_uiBaseFlags = bView ? (pCameras->m_uiBaseFlags | Bnf_ActiveDebugRender)
                                        : (pCameras->m_uiBaseFlags & ~Bnf_ActiveDebugRender);
        pCameras->m_uiManagerFlags &= ~kDebugBits;
        if (!bView)
            pCameras->m_uiManagerFlags |= kDebugBit4;
    }
    if (up(kF4))
    {
        // Steps through 1, 2, 3 and back to 0, and advances even while there is no light manager.
        // Stage 1 turns on the manager's own drawing, stage 2 adds light debug bit 0x1, stage 3
        // swaps that bit for 0x2, and stage 0 clears everything. Each stage builds on the one
        // before, so reordering the cases would leave bits behind.
        m_uiLightDebugStage = uint16_t(m_uiLightDebugStage + 1);
        if (m_uiLightDebugStage >= 4)
            m_uiLightDebugStage = 0;
        OvManagerBase* pLightView = ManagerNamed("OvLightManager");
        OvLightManager* pLights = OvLightManager::Get();
        switch (m_uiLightDebugStage)
        {
        case 1:
            if (pLightView)
            {
                pLightView->m_uiBaseFlags |= Bnf_ActiveDebugRender;
                pLightView->m_uiManagerFlags |= kDebugBits;
            }
            break;
        case 2:
            if (pLights)
                pLights->m_uiLightDebug |= 0x1u;
            break;
        case 3:
            if (pLights)
                pLights->m_uiLightDebug = (pLights->m_uiLightDebug & ~0x1u) | 0x2u;
            break;
        default:
            if (pLightView)
            {
                pLightView->m_uiBaseFlags &= ~Bnf_ActiveDebugRender;
                pLightView->m_uiManagerFlags &= ~kDebugBits;
            }
            if (pLights)
                pLights->m_uiLightDebug &= ~0x3u;
            break;
        }
    }
    if (up(kF5) && !bShift)
    {
        FullSwitch(ManagerNamed("OvParticleManager"));
        FullSwitch(ManagerNamed("OvVParticleManager"));
    }
    if (up(kF5) && bShift)
        FullSwitch(ManagerNamed("OvMdlParticleManager"));
    if (up(kF6) && !bShift)
        FullSwitch(ManagerNamed("OvAnimationManager"));
    if (up(kF6) && bShift)
    {
        if (OvManagerBase* pAnimView = ManagerNamed("OvAnimationManager"))
        {
            // The view is forced on and not toggled, so stepping through the channel displays does
            // not hide the drawing.
            pAnimView->m_uiBaseFlags |= Bnf_ActiveDebugRender;
            pAnimView->m_uiManagerFlags |= kDebugBits;
        }
        // The stage is advanced before the table is read. Starting from stage 0, four presses give
        // name and position switches of 0/0, 0/1, 1/1 and 1/0.
        m_uiAnimatorDisplayStage = uint8_t((m_uiAnimatorDisplayStage + 1) % 4);
        static const uint32_t s_auiSwitches[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
        if (OvAnimationManager* pAnimation = OvAnimationManager::Get())
        {
            for (OvSgNode* pNode = pAnimation->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
            {
                // The exact class test is what makes the static_cast below valid; other nodes in
                // the animation list are passed over.
                if (!OV_RTTI::IsExactly(pNode->GetRtti(), &OvSgAnimatorNode::s_Rtti))
                    continue;
                auto* pAnimator = static_cast<OvSgAnimatorNode*>(pNode);
                pAnimator->DebugDrawChannelName = s_auiSwitches[m_uiAnimatorDisplayStage][0];
                pAnimator->DebugDrawChannelPosition = s_auiSwitches[m_uiAnimatorDisplayStage][1];
            }
        }
    }
    // F7 carries four entries. Plain and Shift both need Alt and Ctrl up, the Alt and Ctrl entries
    // exclude each other but ignore Shift, and Ctrl+Alt+F7 does nothing.
    if (up(kF7) && !bCtrl && !bAlt && !bShift)
        FullSwitch(ManagerNamed("OvNavMeshManager"));
    // OvCollDebugInfo returns a reference, so this writes the setting in place. It counts from 0
    // to 8 and then wraps: (8 + 1) % 9 is 0.
    if (up(kF7) && !bCtrl && !bAlt && bShift)
        OvCollDebugInfo() = (OvCollDebugInfo() + 1) % 9;
    if (up(kF7) && bAlt && !bCtrl)
        FullSwitch(ManagerNamed("OvAmbientFxManager"));
    if (up(kF7) && bCtrl && !bAlt)
        FullSwitch(ManagerNamed("OvPhysicsManager"));
    if (up(kF8) && bPlain)
        BasicSwitch(ManagerNamed("OvAreaManager"));
    if (up(kF8) && bShift)
        BasicSwitch(ManagerNamed("OvPortalManager"));
    if (up(kF9))
    {
        // Plain F9 flips the enabled flag, Ctrl flips bit 0x1 and Shift flips bit 0x2. Shift and
        // Ctrl together match none of the three.
        if (OvManagerBase* pPortals = ManagerNamed("OvPortalManager"))
        {
            if (bPlain)
                pPortals->m_uiBaseFlags ^= Bnf_Enabled;
            if (bCtrl && !bShift)
                pPortals->m_uiManagerFlags ^= 0x1u;
            if (bShift && !bCtrl)
            {
                pPortals->m_uiManagerFlags ^= 0x2u;
                // The copy is made only when the bit has just gone on, so the second camera starts
                // from the current debug view and is left where it is when the bit goes off.
                if ((pPortals->m_uiManagerFlags & 0x2u) && pCameras)
                    CopyToSecondDebugCamera(*pCameras);
            }
        }
    }
    if (up(kF10))
        if (auto* pAreas = Cached<OvAreaManager>(OvCached_Area))
            pAreas->m_uiDebugFlags ^= 0x1u;
    if (up(kF11) && !bShift)
        FullSwitch(ManagerNamed("OvAudioManager"));
    if (up(kF11) && bShift)
    {
        if (auto* pAudio = Cached<OvAudioManagerBase>(OvCached_Audio))
        {
            // Any volume other than zero is muted, and zero becomes full volume. A volume of 0.6
            // thus goes to 0 and on the next press to 1.0. The message reads the volume back after
            // the change.
            pAudio->SetMasterVolume(pAudio->GetMasterVolume() == 0.0f ? 1.0f : 0.0f);
            m_aMessages[0].Set(pAudio->GetMasterVolume() == 0.0f ? "MasterVolume OFF" : "MasterVolume 1.0f");
        }
    }

    // Memory, shadows, level of detail.
    if (up(kKeyX) && bShift && !bCtrl)
        OvMemoryManagerBase::WriteReport(0, g_uiMemoryMark);
    if (up(kKeyX) && bShift && bCtrl)
        pApp->ValidateManagers();
    // Stores the memory manager's next serial as the starting point for Shift+X. Until this key is
    // first used the mark is 0.
    if (up(kKeyX) && bCtrl && !bShift)
        if (OvMemoryManagerBase* pMemory = OvMemoryManagerBase::GetExisting())
            g_uiMemoryMark = pMemory->GetNextSerial();
    if (up(kKeyS) && bCtrl && !bShift)
    {
        if (OvShadowManager* pShadows = OvShadowManager::Get())
        {
            pShadows->m_uiEnableShadowMapping = pShadows->m_uiEnableShadowMapping ? 0u : 1u;
            std::snprintf(acText, sizeof(acText), "Shadow Mapping:%s ", OnOff(pShadows->m_uiEnableShadowMapping == 1));
            m_aMessages[0].Set(acText);
        }
    }
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    if (up(kPadMinus) && bCtrl && !bShift && pWindows)
    {
        // The level stays within -1 to 4 across both keypad entries. At -1 another step gives -2,
        // which is raised to -1 again, and the message shows the value after the limit.
        int32_t iLevel = pWindows->GetLevelOfDetailSetting() - 1;
        if (iLevel < -1)
            iLevel = -1;
        pWindows->SetLevelOfDetailSetting(iLevel);
        std::snprintf(acText, sizeof(acText), "Env Detail:%d", iLevel);
        m_aMessages[0].Set(acText);
    }
    if (up(kPadPlus) && bCtrl && !bShift && pWindows)
    {
        int32_t iLevel = pWindows->GetLevelOfDetailSetting() + 1;
        if (iLevel > 4)
            iLevel = 4;
        pWindows->SetLevelOfDetailSetting(iLevel);
        std::snprintf(acText, sizeof(acText), "Env Detail(0-Low 4-Highest):%d", iLevel);
        m_aMessages[0].Set(acText);
    }

    // Background colours and guides.
    for (uint32_t i = 0; i < 6; ++i)
    {
        // The plain test also keeps Shift+Ctrl with keypad 1, the memory report at the end of the
        // table, from changing the background.
        if (up(kPad1 + i) && bPlain)
        {
            const Background& rRow = s_aBackgrounds[i];
            SetBackgroundColours(rRow.m_uiClear, rRow.m_afMul, rRow.m_afAdd);
            // Must be cleared before the random colour test further down, which would otherwise
            // replace the chosen colour in this same frame.
            m_iRandomBackground = 0;
        }
    }
    // Cycles the guide mode through 0, 1, 2 and 3; a value of 3 or more returns to 0.
    if (up(kPad7) && bPlain)
        m_uiGuideMode = m_uiGuideMode >= 3 ? 0 : m_uiGuideMode + 1;
    if (up(kPad8) && bPlain)
        m_iRandomBackground = 1;
    // Runs every frame while the mode is on, so the colour changes each frame until one of keypad
    // 1 to 6 selects a fixed one.
    if (m_iRandomBackground)
        SetRandomClearColour(*this);

    // The grid and the debug camera's placement.
    if (up(kKeyG) && bPlain)
    {
        if (OvSgNode* pGrid = FindGrid())
        {
            pGrid->m_uiBaseFlags ^= Bnf_Enabled;
            pGrid->CaptureResetFlags();
            OvNodeBase::Release(pGrid);
        }
    }
    // Tests held and not released, so the preset is written again each frame and the debug camera
    // stays pinned to it while the keys are down.
    if (held(kKeyG) && bShift && !bCtrl && pDebugCamera)
        *pDebugCamera->GetLocalMatrixForWrite() = s_PresetView;
    if (up(kKeyM) && !bCtrl)
    {
        auto* pGrid = dynamic_cast<OvSgTransformNode*>(FindGrid());
        if (pGrid && !bShift && pDebugCamera)
        {
            // Takes the camera's world position and writes it to both the local and the world
            // matrix, so the grid's world matrix shows the move at once. Only the translation
            // changes; the Shift variant resets rotation and scale as well.
            const OvVector3 at = pDebugCamera->WorldMatrix().GetTranslation();
            pGrid->GetLocalMatrixForWrite()->SetTranslation(at);
            pGrid->WorldMatrix().SetTranslation(at);
            m_aMessages[0].Set("Grid Moved To Camera");
        }
        if (pGrid && bShift)
        {
            *pGrid->GetLocalMatrixForWrite() = OvMatrix44::Identity;
            pGrid->WorldMatrix() = OvMatrix44::Identity;
            m_aMessages[0].Set("Grid Reset");
        }
        OvNodeBase::Release(pGrid);
    }
    if (up(kKeyM) && bCtrl)
    {
        if (OvTextureManager* pTextures = OvTextureManager::Get())
        {
            float& rfBias = pTextures->GlobalMipMapBias;
            // Ctrl+M adds half a level, Ctrl+Shift+M takes half a level away, and the bias stays
            // within -8 to 8. From 8.0 a further step computes 8.5 and is set back to 8.0.
            rfBias = bShift ? (rfBias - 0.5f < -8.0f ? -8.0f : rfBias - 0.5f)
                            : (rfBias + 0.5f > 8.0f ? 8.0f : rfBias + 0.5f);
            std::snprintf(acText, sizeof(acText), "MipMap Offset %1.1f", double(rfBias));
            m_aMessages[0].Set(acText);
        }
    }

    // Keys 1 to 5: the overlay's windows.
    OvRosSgWindowNode* const apWindows[5] = {m_pStatsWindow, m_pTextureWindow, m_pOutputWindow, m_pHistogramWindow,
                                             m_pRawStatsWindow};
    // The digit picks the window by its place in the array, so key 3 toggles the output window. No
    // modifier is tested, and a null entry is ignored by ToggleWindow.
    for (uint32_t i = 0; i < 5; ++i)
        if (up(kKey1 + i))
            ToggleWindow(apWindows[i]);

    if (up(kHome) && bCtrl && pDebugCamera)
    {
        *pDebugCamera->GetLocalMatrixForWrite() = OvMatrix44::Identity;
        pDebugCamera->SetHorizFov(60.0f);
        pDebugCamera->SetVertFov(60.0f);
        pDebugCamera->SetNearZ(0.1f);
        pDebugCamera->SetFarZ(5000.0f);
        // Perspective is written as a plain field without a setter, so the projection has to be
        // marked dirty by hand, and only when the value really changes.
        if (pDebugCamera->Perspective != 1)
        {
            pDebugCamera->Perspective = 1;
            pDebugCamera->m_bProjectionDirty = 1;
        }
        CameraMoveSpeed = 1.0f;
    }
    // Fetched once and used by the wireframe, backface culling and texture keys. It may be null,
    // which each of them tests.
    uint32_t* puiRenderFlags = RenderFlags();
    if (up(kKeyW) && bCtrl && !bShift && puiRenderFlags)
    {
        *puiRenderFlags ^= kRenderWireframe;
        RebuildAllMaterials();
    }
    if (up(kKeyD) && bCtrl && !bShift && pDebugCamera)
    {
        OvSgWindowNodeBase* pMain = MainWindow();
        // The active camera's world matrix becomes the debug camera's local matrix, so the debug
        // camera takes over the place from which the main window is looking. Without a main window
        // or an active camera it stays put.
        if (OvSgCameraNode* pActive = pMain ? pMain->GetActiveCamera() : nullptr)
        {
            *pDebugCamera->GetLocalMatrixForWrite() = pActive->WorldMatrix();
            pDebugCamera->Update();
            pDebugCamera->UpdateWorldMatrix();
        }
    }
    if (up(kKeyF) && bPlain)
        LookAtSelection();
    if (up(kKeyG) && bCtrl && pCameras && pDebugCamera)
    {
        // Only the placement is passed on here; the lens, matrices and frustum stay the second
        // camera's own, unlike the copy made with Shift+F9.
        if (OvSgCameraNode* pSecond = pCameras->GetSecondDebugCamera())
        {
            *pSecond->GetLocalMatrixForWrite() = *pDebugCamera->GetLocalMatrix();
            pSecond->Update();
            pSecond->UpdateWorldMatrix();
            pSecond->CommitWorldMatrix();
        }
    }
    if (up(kKeyU) && bCtrl && !bShift && pCameras)
    {
        // The flag means culling is off when set, which is why the message below reads it the
        // other way round.
        pCameras->m_uiFlags ^= OV_CAMERA_FLAG_CULLING_OFF;
        std::snprintf(acText, sizeof(acText), "AABB Culling:%s ",
                      (pCameras->m_uiFlags & OV_CAMERA_FLAG_CULLING_OFF) ? "Off" : "On");
        m_aMessages[0].Set(acText);
    }
    if (up(kKeyC) && bPlain && pCameras)
    {
        // The new state is worked out first but applied only if the main window has an active
        // camera, whose name the message needs when the override ends.
        const bool bNowOn = !pCameras->IsDebugCameraOverride();
        OvSgWindowNodeBase* pMain = MainWindow();
        if (OvSgCameraNode* pActive = pMain ? pMain->GetActiveCamera() : nullptr)
        {
            pCameras->SetDebugCameraOverride(bNowOn ? 1u : 0u);
            if (bNowOn)
                m_aMessages[0].Set("Using Debug Camera");
            else
            {
                std::snprintf(acText, sizeof(acText), "Using Camera %s", OvROSCameraShortName(pActive->GetName()));
                m_aMessages[0].Set(acText);
            }
        }
    }
    if (up(kKeyC) && bShift && !bCtrl && pCameras)
    {
        OvSgWindowNodeBase* pMain = MainWindow();
        if (OvSgCameraNode* pActive = pMain ? pMain->GetActiveCamera() : nullptr)
        {
            if (OvSgCameraNode* pNext = OvROSNextCamera(pCameras, pActive))
            {
                pMain->SetActiveCamera(pNext);
                std::snprintf(acText, sizeof(acText), "Using Camera %s", OvROSCameraShortName(pNext->GetName()));
                m_aMessages[0].Set(acText);
            }
        }
    }
    if (up(kKeyV) && bShift && bCtrl)
    {
        // The application holds the setting and the window manager applies it, so the flag is
        // flipped before ApplyVSync. Without a window manager the flag still changes.
        pApp->m_bVSync = pApp->m_bVSync ? 0 : 1;
        if (pWindows)
            pWindows->ApplyVSync(1);
        std::snprintf(acText, sizeof(acText), "Vsync: %s", OnOff(pApp->m_bVSync != 0));
        m_aMessages[0].Set(acText);
    }
    if (up(kKeyV) && bCtrl && !bShift)
    {
        if (OvPVSManager* pPvs = OvPVSManager::Get())
        {
            pPvs->m_uiBaseFlags ^= Bnf_Enabled;
            std::snprintf(acText, sizeof(acText), "Pvs Engine: %s", OnOff((pPvs->m_uiBaseFlags & Bnf_Enabled) != 0));
            m_aMessages[0].Set(acText);
        }
    }
    if (up(kKeyC) && bCtrl && !bShift && puiRenderFlags)
    {
        *puiRenderFlags ^= kRenderCullOff;
        RebuildAllMaterials();
        m_aMessages[0].Set((*puiRenderFlags & kRenderCullOff) ? "Backface Culling Off" : "Backface Culling On");
    }
    if (up(kKeyT) && bCtrl && !bShift && puiRenderFlags)
    {
        *puiRenderFlags ^= kRenderTexturesOff;
        m_aMessages[0].Set((*puiRenderFlags & kRenderTexturesOff) ? "Textures Off" : "Textures On");
    }
    // Shift+t shows the overlay's own window, where the tweaker stands.
    if (up(kKeyT) && bShift && !bCtrl && m_pWindow)
        m_pWindow->m_uiBaseFlags ^= Bnf_Enabled;

    // The clock.
    auto* pClock = Cached<OvClockManagerBase>(OvCached_Clock);
    if (up(kKeyP) && pClock)
    {
        // A running clock is paused, and so is one that is in the middle of a single step. Only a
        // clock that is paused with no step under way is resumed.
        if (!pClock->m_bPaused || pClock->m_iStepFrames == 1)
        {
            pClock->RequestPause();
            m_aMessages[2].Set("Paused");
        }
        else
        {
            pClock->RequestResume();
            m_aMessages[2].Set("Unpaused");
        }
    }
    if (up(kHash) && pClock)
    {
        // Drops a waiting resume request first, so that it does not compete with the single step
        // asked for next.
        pClock->m_bResumeRequest = 0;
        pClock->RequestSingleStep();
    }

    // Lighting, highlight, parallax.
    OvLightManager* pLights = OvLightManager::Get();
    if (up(kKeyL) && bCtrl && !bShift && pLights)
    {
        const bool bWasOn = (pLights->m_uiBaseFlags & Bnf_Enabled) != 0;
        pLights->m_uiBaseFlags ^= Bnf_Enabled;
        m_aMessages[0].Set(bWasOn ? "Lighting Off" : "Lighting On");
    }
    if (up(kKeyL) && bPlain && pLights)
    {
        // The field stores "off", so 1 means the default light is disabled.
        pLights->DefaultLightOff = pLights->DefaultLightOff ? 0u : 1u;
        m_aMessages[0].Set(pLights->DefaultLightOff == 1 ? "DefaultLight Disabled" : "DefaultLight Enabled");
    }
    if (up(kKeyR) && bCtrl)
        if (auto* pScenes = dynamic_cast<OvSceneGraphManager*>(ManagerNamed("OvSceneGraphManager")))
            pScenes->m_uiDebugHighlight = pScenes->m_uiDebugHighlight ? 0u : 1u;
    if (up(kSemicolon) && pLights)
    {
        pLights->m_uiNonLitToFullAmbient = pLights->m_uiNonLitToFullAmbient == 1 ? 0u : 1u;
        m_aMessages[0].Set(pLights->m_uiNonLitToFullAmbient == 1 ? "Non-lit To Full Ambient On"
                                                                 : "Non-lit To Full Ambient Off");
    }
    if (up(kKeyY))
    {
        if (OvMaterialManager* pMaterials = OvMaterialManager::Get())
        {
            pMaterials->m_uiParallaxMaps = pMaterials->m_uiParallaxMaps ? 0u : 1u;
            m_aMessages[0].Set(pMaterials->m_uiParallaxMaps == 1 ? "Parallax Maps On" : "Parallax Maps Off");
        }
    }

    // The time scale.
    if (pClock)
    {
        // A reference into the clock, so every step below changes the running time scale directly.
        float& rfScale = pClock->m_fTimeScale;
        auto showScale = [&]() {
            std::snprintf(acText, sizeof(acText), "TimeScale: %f", double(rfScale));
            // Time scale text has its own message slot, as the pause text has slot 2, so neither
            // overwrites the general messages in slot 0.
            m_aMessages[3].Set(acText);
        };
        if (held(kMinus) && !bShift && rfScale > 0.0f)
        {
            // Applied every frame while the key is held, so going from 1.0 to 0 takes about 100
            // frames, or about 10000 with Ctrl. From 0.005 a step gives -0.005, which is set to 0.
            rfScale -= bCtrl ? 0.0001f : 0.01f;
            if (rfScale < 0.0f)
                rfScale = 0.0f;
            showScale();
        }
        // Only the upper limit is tested, so a negative scale also climbs with this key, through
        // zero and on to 2.0.
        if (held(kEquals) && !bShift && rfScale < 2.0f)
        {
            rfScale += 0.01f;
            if (rfScale > 2.0f)
                rfScale = 2.0f;
            showScale();
        }
        if (up(kBackspace) && !bShift && rfScale != 1.0f)
        {
            rfScale = 1.0f;
            m_aMessages[3].Set("TimeScale: 1.0");
        }
        // Shift leaves out the floor at zero, so this is the way to step into negative time
        // scales.
        if (held(kMinus) && bShift)
        {
            rfScale -= 0.01f;
            showScale();
        }
        if (up(kBackspace) && bShift)
        {
            // Keeps the speed and reverses the sign: 0.5 becomes -0.5, and a second press restores
            // it.
            rfScale = -rfScale;
            showScale();
        }
    }

    // Memory report files.
    if (up(kPad0) && bShift && bCtrl)
        WriteReportFile("brief_memory_dump.txt", [](OvFile* pFile) {
            // The file is already open at this point, so without a memory manager it is left with
            // nothing written by this callback.
            if (OvMemoryManagerBase* pMemory = OvMemoryManagerBase::GetExisting())
                pMemory->Dump(pFile);
        });
    if (up(kPad1) && bShift && bCtrl)
        WriteReportFile("memory_report.txt", [](OvFile* pFile) {
            if (OvMemoryManagerBase* pMemory = OvMemoryManagerBase::GetExisting())
                pMemory->Report(pFile, 0, 0x20000);
        });
}
