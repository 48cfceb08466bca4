// The menu window: measuring, sizing, hover bar and labels.
#include "tools/overlay/OvRosMenuWindowNode.h"

#include "core/OV_RTTI.h"
#include "core/OvMessage.h"
#include "platform/OvMouse.h"
#include "render/gl/OvWindowManagerBase.h"
#include "tools/overlay/OvROSGlyphTrimTable.h"
#include "tools/overlay/OvROSManager.h"

// Draws a menu as a window of text lines and refits the window to them on each draw. DrawContents
// measures the labels in font pixels, converts the size to screen units, then walks the entries
// again to draw the hover bar and the labels. Row 0 is left to the title, so entry i stands on row
// i + 1. Metrics, mouse and text drawing come from the overlay manager, without which nothing is
// drawn.
OV_RTTI OvRosMenuWindowNode::s_Rtti(OV_CLASS_KIND_NODE, "OvRosMenuWindowNode", &OvRosSgWindowNode::s_Rtti,
                                    OvMakeClassId("ORMN"), 0, sizeof(OvRosMenuWindowNode), &OvROSManager::s_pInstance,
                                    &OvNewObject<OvRosMenuWindowNode>);

namespace
{
constexpr uint32_t kHoverLeft = 0xFFD0FFD0u;    // (208, 255, 208)
constexpr uint32_t kHoverRight = 0xFFD0B0D0u;   // (208, 176, 208)
constexpr uint32_t kStateSet = 0xFF80C8FFu;     // light blue (128, 200, 255)
constexpr uint32_t kPlain = 0xFFFFFFFFu;

const char* LabelOf(const OvMenuEntry* pEntry)
{
    // Callers measure and draw the result as text, so a null string becomes an empty one.
    const char* pcLabel = pEntry->m_Label.GetCString();
    return pcLabel ? pcLabel : "";
}

bool HasStateBit(const OvMenuEntry* pEntry)
{
    return pEntry->m_pMessage && (pEntry->m_pMessage->m_uiCommand & 2u) != 0;
}
}  // namespace

int32_t OvRosMenuWindowNode::MeasureLabel(const char* pcLabel)
{
    int32_t iWidth = 0;
    // Read as unsigned, because a plain char above 127 may be negative and would then be skipped
    // as below 32. A null label measures 0.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pcLabel); p && *p; ++p)
    {
        if (*p < 32)
            continue;
        iWidth += *p == ' ' ? 8 : OvROSGlyphAdvancePixels(*p);
    }
    return iWidth;
}

void OvRosMenuWindowNode::DrawContents()
{
    if (!(m_uiBaseFlags & Bnf_Enabled))
        return;
    OvROSManager* pOverlay = OvROSManager::Get();
    if (!pOverlay)
        return;
    DrawBackground(1);

    OvMenuEntry* pRoot = m_Menu.GetRoot();
    const int32_t iCount = pRoot->GetChildCount();
    int32_t iWidest = 0;
    for (int32_t i = 0; i < iCount; ++i)
        if (const OvMenuEntry* pEntry = pRoot->GetChild(i))
        {
            const int32_t iWidth = MeasureLabel(LabelOf(pEntry));
            iWidest = iWidth > iWidest ? iWidth : iWidest;
        }
    float W = 0.0f;
    float H = 0.0f;
    OvROSManager::GetScreenSize(W, H);
    // Screen units per pixel; without a target size the pixels stand for units.
    const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    const float fUnitsX = pWindows && pWindows->DefaultTargetWidth ? W / float(pWindows->DefaultTargetWidth) : 1.0f;
    const float fUnitsY =
        pWindows && pWindows->DefaultTargetHeight ? H / float(pWindows->DefaultTargetHeight) : 1.0f;
    const float* pfRect = GetRect();
    // Five entries, the widest 100 pixels, give 132 by 112 pixels before the unit factors.
    SetRect(pfRect[0], pfRect[1], float(iWidest + 32) * fUnitsX, float(16 * iCount + 32) * fUnitsY);

    pOverlay->UpdateGlyphScale();
    const float gw = pOverlay->GetGlyphWidth();
    const float gh = pOverlay->GetGlyphHeight();
    float afScreen[2] = {0.0f, 0.0f};
    if (OvMouse* pMouse = pOverlay->GetMouse())
        pMouse->GetPosition(&afScreen[0], &afScreen[1]);
    float afLocal[2];
    ScreenToWindow(afScreen, afLocal);
    for (int32_t i = 0; i < iCount; ++i)
    {
        const OvMenuEntry* pEntry = pRoot->GetChild(i);
        // A null entry still keeps its row, as iCount included it in the height.
        if (!pEntry)
            continue;
        const float fTop = float(i + 1) * gh;
        const char* pcLabel = LabelOf(pEntry);
        // Both limits are exclusive, so a pointer exactly between two rows lights neither. Only
        // the height is tested.
        if (afLocal[1] > fTop && afLocal[1] < fTop + gh)
        {
            const float afAt[2] = {0.0f, fTop};
            // One cell per character plus one for the indent: 4 characters at 16 units give 80.
            // The bar comes before the label so that the text lies over it.
            DrawGradientBar(afAt, float(pEntry->m_Label.GetLength() + 1) * gw, gh, kHoverLeft, kHoverRight);
        }
        const float afAt[4] = {gw, fTop, 0.0f, 0.0f};
        pOverlay->DrawDebugText(HasStateBit(pEntry) ? kStateSet : kPlain, afAt, OV_ROS_ALIGN_TOP_LEFT, pcLabel, -1);
    }
    DrawFrame(1);
}
