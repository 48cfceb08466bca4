// The toolkit's widgets: the shared click handling, the attribute line with its
// wheel edits, and the round button.
#include "tools/overlay/OvRosWidgets.h"

#include <cmath>
#include <cstring>

#include "core/OvAttribute.h"
#include "platform/OvInputDevice.h"
#include "tools/overlay/OvROSManager.h"

namespace
{
// The wheel movement of the latest input update.
constexpr uint32_t kWheelAnalog = 2;

const char* TextOf(const OvString& rText)
{
    const char* pc = rText.GetCString();
    return pc ? pc : "";
}

bool HasValue(const OvAttribute& rAttribute)
{
    return rAttribute.GetKind() != 0 && rAttribute.m_pValue != nullptr;
}

// The value text of a u32 or f32 attribute from its bound value.
void FormatValue(OvAttribute& rAttribute)
{
    if (!rAttribute.m_pValue)
        return;
    if (rAttribute.GetTypeCode() == ATTR_TYPE_U32)
    {
        uint32_t uiValue = 0;
        std::memcpy(&uiValue, rAttribute.m_pValue, sizeof(uiValue));
        // Hexadecimal first, then the same bits as a signed number: 255 reads "ff (255)" and
        // 0xFFFFFFFF reads "ffffffff (-1)".
        rAttribute.m_Text.Format("%x (%d)", uiValue, int32_t(uiValue));
    }
    else if (rAttribute.GetTypeCode() == ATTR_TYPE_F32)
    {
        float fValue = 0.0f;
        std::memcpy(&fValue, rAttribute.m_pValue, sizeof(fValue));
        rAttribute.m_Text.Format("%f", double(fValue));
    }
}
}  // namespace

// --- Shared value rules -------------------------------------------------------------------

uint32_t OvRosStepUnsigned(uint32_t uiValue, float fDelta, uint32_t uiMin, uint32_t uiMax)
{
    uint32_t uiNew = uiValue;
    if (fDelta != 0.0f)
    {
        // A double holds every 32-bit integer exactly. The cast below drops the fraction, so 10 +
        // 0.75 stays 10 while 10 - 0.25 becomes 9.
        double dNew = double(uiValue) + double(fDelta);
        // Written negated so that NaN also becomes 0. Results of 2^32 and above are caught next,
        // because casting them to uint32_t would be undefined.
        if (!(dNew >= 0.0))
            dNew = 0.0;
        uiNew = dNew >= 4294967296.0 ? 0xFFFFFFFFu : uint32_t(dNew);
    }
    if (uiNew > uiMax)
        uiNew = uiMax;
    // Tested last, so the minimum wins if the range is reversed.
    if (uiNew < uiMin)
        uiNew = uiMin;
    return uiNew;
}

float OvRosStepFloat(float fValue, float fDelta, float fMin, float fMax)
{
    float fNew = fValue + fDelta;
    if (fNew > fMax)
        fNew = fMax;
    // NaN slips past the maximum test but fails this comparison, so it ends at fMin. In a range of
    // 0 to 1, 0.95 + 0.1 gives 1.
    if (!(fNew >= fMin))
        fNew = fMin;
    return fNew;
}

// A zero delta still clamps the field and refreshes its text. ApplyProfileAttributes relies on
// this, and a selected line does it on every frame the wheel rests.
bool OvRosApplyStep(OvAttribute& rAttribute, float fDelta)
{
    if (!rAttribute.m_pValue)
        return false;
    const OvAttributeType& rType = rAttribute.m_Type;
    if (rAttribute.GetTypeCode() == ATTR_TYPE_U32)
    {
        uint32_t uiValue = 0;
        std::memcpy(&uiValue, rAttribute.m_pValue, sizeof(uiValue));
        uiValue = OvRosStepUnsigned(uiValue, fDelta, rType.m_Min, rType.m_Max);
        std::memcpy(rAttribute.m_pValue, &uiValue, sizeof(uiValue));
    }
    else if (rAttribute.GetTypeCode() == ATTR_TYPE_F32)
    {
        float fValue = 0.0f;
        std::memcpy(&fValue, rAttribute.m_pValue, sizeof(fValue));
        fValue = OvRosStepFloat(fValue, fDelta, rType.GetMinFloat(), rType.GetMaxFloat());
        std::memcpy(rAttribute.m_pValue, &fValue, sizeof(fValue));
    }
    else
    {
        return false;
    }
    FormatValue(rAttribute);
    return true;
}

// --- The widget base ------------------------------------------------------------------------

void OvRosWidgetBase::UpdateWidget(OvRosWindowBase* pParent)
{
    OvInputDevice* pMouse = OvRosGetMouse();
    const bool bPressed = pMouse && pMouse->WasPressed(OV_ROS_MOUSE_PRIMARY);
    const OvVector4 origin = pParent->GetPosition();
    if (OvRosHitTest(m_Rect, origin.x, origin.y))
    {
        if (bPressed)
        {
            // Attribute lines leave m_iCommand at 0 by default, so a click just selects them and
            // their DrawWidget acts on the selection.
            if (m_iCommand != 0)
                pParent->OnCommand(this, 1, m_iCommand);
            SetSelected(true);
        }
        SetHover(true);
    }
    else
    {
        // Leaving the rectangle does not end the selection, a press outside does, so a line keeps
        // taking wheel edits while the pointer is elsewhere.
        if (bPressed)
            SetSelected(false);
        SetHover(false);
    }
}

// --- The attribute line -------------------------------------------------------------------

OvRosWidgetAttribute::OvRosWidgetAttribute(OvAttribute* pAttribute) : m_pAttribute(pAttribute)
{
    if (m_pAttribute)
        FormatValue(*m_pAttribute);
}

void OvRosWidgetAttribute::PlaceInParent(const OvRosWindowBase& rParent)
{
    const OvVector4 position = GetPosition();
    // The width is not set here. With the parent's top at 200 and a position y of -30, the line
    // covers y 170 down to 155.
    m_Rect.x0 = rParent.m_Rect.x0 - position.x;
    m_Rect.y0 = position.y + rParent.m_Rect.y0;
    m_Rect.height = OV_ROS_LINE_HEIGHT;
}

void OvRosWidgetAttribute::DrawWidget(OvRosWindowBase* pParent)
{
    if (!m_pAttribute || !pParent)
        return;
    OvAttribute& rAttribute = *m_pAttribute;
    const bool bValue = HasValue(rAttribute);
    OvString label;
    if (bValue)
        label.Format("%s: %s", TextOf(rAttribute.m_Name), TextOf(rAttribute.m_Text));
    else
        label.Format("%s", TextOf(rAttribute.m_Name));

    const OvVector4 position = GetPosition();
    const OvRosRect& rParentRect = pParent->m_Rect;
    const OvVector4 at{rParentRect.x0 + rParentRect.width + position.x, rParentRect.y0 + position.y, position.z, 0.0f};
    PlaceInParent(*pParent);

    if (HasFlag(OV_ROS_WB_SELECTED))
    {
        OvInputDevice* pMouse = OvRosGetMouse();
        const float fWheel = pMouse ? pMouse->GetAnalog(kWheelAnalog) : 0.0f;
        // With a step of 0.1 and a coarse step of 1, a wheel movement of 3 changes the value by
        // 0.3, or by 3 when the held test below passes.
        float fDelta = fWheel * rAttribute.m_Type.m_fStep;
        if (pMouse && pMouse->IsHeld(OV_ROS_MOUSE_PRIMARY | OV_ROS_MOUSE_MIDDLE))
            fDelta = fWheel * rAttribute.m_Type.m_fCoarseStep;
        if (!bValue)
        {
            // A group header only deselects itself; any other valueless line is a
            // button whose command goes to the window every frame it stays selected.
            if (rAttribute.IsGroupHeader())
            {
                SetSelected(false);
                return;
            }
            DrawText(OV_ROS_LINE_ACTIVE, at, label.GetCString(), nullptr);
            // The 0 marks a line's command for OvRosTweeker::OnCommand. The receiver has to
            // deselect the line, or the same command comes again next frame.
            pParent->OnCommand(this, 0, int32_t(rAttribute.m_Action.GetPackedHigh()));
            return;
        }
        // The label built above holds the text from before the edit, so it is rebuilt.
        if (OvRosApplyStep(rAttribute, fDelta))
            label.Format("%s: %s", TextOf(rAttribute.m_Name), TextOf(rAttribute.m_Text));
        DrawText(OV_ROS_LINE_ACTIVE, at, label.GetCString(), nullptr);
        return;
    }
    const bool bHot = HasFlag(OV_ROS_WB_HOVER) && !rAttribute.IsGroupHeader();
    DrawText(bHot ? OV_ROS_LINE_HOVER : OV_ROS_LINE_IDLE, at, label.GetCString(), nullptr);
}

// --- The round button --------------------------------------------------------------------

OvRosWidgetWedge::OvRosWidgetWedge()
{
    m_uiHoverColour = 0x80EFFFEFu;
    m_Rect = OvRosRect{-5.0f, 5.0f, 10.0f, 10.0f};
}

void OvRosWidgetWedge::SetPosition(const OvVector4& rPosition)
{
    OvRosWindowBase::SetPosition(rPosition.x, rPosition.y, rPosition.z);
    // This square is centred on the origin, and PlaceInParent moves it to the button.
    // PlaceInParent sets no size, so after a change of m_fRadius this must run again for the
    // square to match.
    m_Rect = OvRosRect{-m_fRadius, m_fRadius, 2.0f * m_fRadius, 2.0f * m_fRadius};
}

void OvRosWidgetWedge::PlaceInParent(const OvRosWindowBase& rParent)
{
    // For a parent with x0 -100, width 200 and top 100, a position of (-190, -10) and radius 5
    // give a hit square from x -95 and top y 95. DrawWidget puts the centre at (-90, 90), the
    // middle of that square; the two agree in x while the parent's x0 is -width / 2.
    const OvVector4 position = GetPosition();
    m_Rect.x0 = position.x - rParent.m_Rect.x0 - m_fRadius;
    m_Rect.y0 = position.y + rParent.m_Rect.y0 + m_fRadius;
}

void OvRosWidgetWedge::UpdateWidget(OvRosWindowBase* pParent)
{
    // Runs first because it sets the hover and selected states from which the colours are picked.
    OvRosWidgetBase::UpdateWidget(pParent);
    m_CurrentPair = PickByState(m_NormalPair, m_HoverPair, m_SelectedPair);
}

void OvRosWidgetWedge::DrawWidget(OvRosWindowBase* pParent)
{
    if (!HasFlag(OV_ROS_WB_VISIBLE) || !pParent)
        return;
    const OvVector4 position = GetPosition();
    const OvRosRect& rParentRect = pParent->m_Rect;
    const OvVector4 centre{rParentRect.x0 + rParentRect.width + position.x, rParentRect.y0 + position.y,
                           position.z - 0.001f, 0.0f};
    PlaceInParent(*pParent);
    OvRosWindow::DrawFan(centre, m_fStartAngle, m_fEndAngle, m_fRadius, m_uiSegments, m_CurrentPair.a,
                         m_CurrentPair.b);
}
