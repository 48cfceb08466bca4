// What the overlay holds of the keyboard and the mouse: the marks that keep its
// keys and its pointer from the game while it has them.
#include <cstring>

#include "core/OvSgNode.h"
#include "platform/OvInputManager.h"
#include "platform/OvKeyboard.h"
#include "platform/OvMouse.h"
#include "render/gl/OvSgWindowNode.h"
#include "tools/overlay/OvROSManager.h"
#include "tools/overlay/OvRosMouseWindowNode.h"
#include "tools/overlay/OvRosSgWindowNode.h"
#include "world/OvCameraManager.h"

namespace
{
// The hot keys that act without a modifier: F2 to F11, the digits 1 to 5, c, f,
// g, l, m, p, y, semicolon, hash, minus, equals, Backspace, the keypad's minus,
// plus and 1 to 8.
constexpr uint8_t kPlainHotKeys[] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x1E, 0x1F, 0x20,
                                     0x21, 0x22, 0x06, 0x09, 0x0A, 0x0F, 0x10, 0x13, 0x1C, 0x33, 0x32, 0x2D, 0x2E,
                                     0x2A, 0x56, 0x57, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60};
// The letters and keys that act with Shift or Ctrl (the hot keys' and the edit
// window's): x, s, w, d, u, v, t, r, c, l, Home.
constexpr uint8_t kModifiedHotKeys[] = {0x1B, 0x16, 0x1A, 0x07, 0x18, 0x19, 0x17, 0x15, 0x06, 0x0F, 0x4A};
// The edit window's keys while it holds a selection: the tools Q, W, E, R, T,
// Home, and Up and Down, which step through the candidates.
constexpr uint8_t kEditKeys[] = {0x14, 0x1A, 0x08, 0x15, 0x17, 0x4A, 0x52, 0x51};
// The fly camera's keys: the arrows, W, A, S, D, Page Up and Down, R, V,
// keypad 0 (look) and right Ctrl (speed).
constexpr uint8_t kFlyKeys[] = {0x4F, 0x50, 0x51, 0x52, 0x1A, 0x04, 0x16, 0x07,
                                0x4B, 0x4E, 0x15, 0x19, 0x62, 0xE4};
constexpr uint32_t kShiftCtrl[] = {0xE0, 0xE1, 0xE4, 0xE5};
// The pointer's wheel and motion channels.
constexpr uint32_t kPointerAnalogs = (1u << 2) | (1u << 3) | (1u << 4);
}  // namespace

bool OvROSManager::EditWindowHoldsSelection() const
{
    const auto* pEdit = dynamic_cast<const OvRosMouseWindowNode*>(m_pEditWindow);
    return pEdit && pEdit->m_Selection.m_uiCount > 0;
}

bool OvROSManager::IsFlyingDebugCamera() const
{
    const OvCameraManager* pCameras = OvCameraManager::Get();
    return m_iDebugMode == 1 && InputMode == OVROS_MODE_DISABLED && pCameras && pCameras->IsDebugCameraOverride();
}

void OvROSManager::ClaimInput()
{
    uint8_t aucKeys[256] = {};
    uint32_t uiButtons = 0;
    uint32_t uiAnalogs = 0;
    if (m_iDebugMode == 1)
    {
        for (uint8_t uiKey : kPlainHotKeys)
            aucKeys[uiKey] = 1;
        bool bModifier = false;
        for (uint32_t uiKey : kShiftCtrl)
            bModifier = bModifier || (m_pKeyboard && m_pKeyboard->IsHeld(uiKey));
        if (bModifier)
            for (uint8_t uiKey : kModifiedHotKeys)
                aucKeys[uiKey] = 1;
        if (EditWindowHoldsSelection())
            for (uint8_t uiKey : kEditKeys)
                aucKeys[uiKey] = 1;
        // The edit window covers the screen: moving the pointer there picks, it
        // does not turn the game's camera.
        uiAnalogs = kPointerAnalogs;
        uiButtons = OV_ROS_MOUSE_MIDDLE | OV_ROS_MOUSE_SECONDARY;
        const bool bFlying = IsFlyingDebugCamera();
        if (bFlying)
            for (uint8_t uiKey : kFlyKeys)
                aucKeys[uiKey] = 1;
        bool bOverWindow = false;
        if (m_pMouse)
        {
            float afPointer[2] = {0.0f, 0.0f};
            m_pMouse->GetPosition(&afPointer[0], &afPointer[1]);
            for (OvSgNode* pNode = m_pSgNodes; pNode && !bOverWindow; pNode = pNode->m_pNextInstance)
            {
                auto* pWindow = dynamic_cast<OvRosSgWindowNode*>(pNode);
                bOverWindow = pWindow && (pWindow->m_uiBaseFlags & Bnf_ActiveRender) &&
                              (pWindow->GetFlags() & OV_ROS_WINDOW_TAKES_MOUSE) &&
                              OvRosRectContains(pWindow->GetRect(), afPointer[0], afPointer[1]);
            }
        }
        // The tweaker's panel, while the overlay's own window shows it, takes clicks too.
        const bool bTweakerShown = m_pWindow && (m_pWindow->m_uiBaseFlags & Bnf_Enabled);
        if (bFlying || bOverWindow || bTweakerShown || InputMode == OVROS_MODE_DEFAULT)
            uiButtons |= OV_ROS_MOUSE_PRIMARY;
    }
    if (m_pKeyboard)
        std::memcpy(m_pKeyboard->m_aucOverlayKeys, aucKeys, sizeof(aucKeys));
    if (m_pMouse)
    {
        m_pMouse->m_uiOverlayButtons = uiButtons;
        m_pMouse->m_uiOverlayAnalogs = uiAnalogs;
    }
}

void OvROSManager::ReleaseInput()
{
    OvInputManager* pInput = OvInputManager::Get();
    if (!pInput)
        return;
    for (uint32_t i = 0; i < pInput->m_uiKeyboardCount && i < OvInputManagerBase::kTableSize; ++i)
        if (auto* pKeyboard = dynamic_cast<OvBaseKeyboard*>(pInput->m_apKeyboards[i]))
            std::memset(pKeyboard->m_aucOverlayKeys, 0, sizeof(pKeyboard->m_aucOverlayKeys));
    for (uint32_t i = 0; i < pInput->m_uiMouseCount && i < OvInputManagerBase::kTableSize; ++i)
        if (OvInputDevice* pMouse = pInput->m_apMice[i])
            pMouse->m_uiOverlayButtons = pMouse->m_uiOverlayAnalogs = 0;
}
