/*
 * Decides whether a layout point hits a control's shape, and turns a button's play calls into
 * label ranges for the scene manager. A control first makes the point relative to its own position
 * and then asks its bound, so the shapes are all tested around their own origin. A control without
 * a bound is not hit.
 */
#include "ui/OvAdventureGame_VelaControl.h"

#include <cmath>

#include "core/OvMathUtil.h"
#include "ui/CLayoutView.h"
#include "ui/SceneManager.h"

bool OvAdventureGame_VelaBoundRect::HitTest(float fX, float fY) const
{
    return -m_fSize <= fX && fX <= m_fSize && -m_fHalfHeight <= fY && fY <= m_fHalfHeight;
}

bool OvAdventureGame_VelaBoundCircle::HitTest(float fX, float fY) const
{
    return std::sqrt(fX * fX + fY * fY) <= m_fSize;
}

OvAdventureGame_VelaBoundPoly::OvAdventureGame_VelaBoundPoly(const float* pfPoints, int32_t iCount)
    : m_iCount(iCount > 0 && pfPoints ? iCount : 0)
{
    // For a null pointer or a count of 0 or less, m_iCount is already 0 here, so the copied range
    // is empty and the hit test answers false.
    m_Points.assign(pfPoints, pfPoints + 2 * m_iCount);
}

bool OvAdventureGame_VelaBoundPoly::HitTest(float fX, float fY) const
{
    if (m_iCount <= 0)
        return false;
    int32_t iLeftmost = 0;
    for (int32_t i = 1; i < m_iCount; ++i)
        if (m_Points[2 * i] < m_Points[2 * iLeftmost])
            iLeftmost = i;
    // Starting 5 pixels left of the leftmost point puts the segment's start outside the outline,
    // so an odd number of crossings means the point is inside. For a square from -10 to 10 the
    // start is x = -15: a point at x = 0 crosses one edge, a point at x = 20 crosses two.
    const float fStartX = m_Points[2 * iLeftmost] - 5.0f;
    int32_t iCrossings = 0;
    for (int32_t i = 0; i < m_iCount; ++i)
    {
        // The remainder joins the last point back to the first, which closes the outline.
        const int32_t j = (i + 1) % m_iCount;
        iCrossings += SegmentsIntersect2D(m_Points[2 * i], m_Points[2 * i + 1], m_Points[2 * j], m_Points[2 * j + 1],
                                          fStartX, fY, fX, fY);
    }
    return (iCrossings & 1) != 0;
}

float OvAdventureGame_VelaBoundPoly::GetWidth() const
{
    if (m_iCount <= 0)
        return 0.0f;
    float fMin = m_Points[0], fMax = m_Points[0];
    for (int32_t i = 1; i < m_iCount; ++i)
    {
        fMin = m_Points[2 * i] < fMin ? m_Points[2 * i] : fMin;
        fMax = m_Points[2 * i] > fMax ? m_Points[2 * i] : fMax;
    }
    return fMax - fMin;
}

OvAdventureGame_VelaControl::~OvAdventureGame_VelaControl()
{
    delete m_pBound;
    m_pBound = nullptr;
}

void OvAdventureGame_VelaControl::ReplaceBound(OvAdventureGame_VelaBound* pBound)
{
    delete m_pBound;
    m_pBound = pBound;
}

void OvAdventureGame_VelaControl::SetRectBound(float fHalfWidth, float fHalfHeight)
{
    ReplaceBound(new OvAdventureGame_VelaBoundRect(fHalfWidth, fHalfHeight));
}

void OvAdventureGame_VelaControl::SetCircleBound(float fRadius)
{
    ReplaceBound(new OvAdventureGame_VelaBoundCircle(fRadius));
}

void OvAdventureGame_VelaControl::SetPolygonBound(const float* pfPoints, int32_t iCount)
{
    ReplaceBound(new OvAdventureGame_VelaBoundPoly(pfPoints, iCount));
}

bool OvAdventureGame_VelaControl::HitTest(float fX, float fY) const
{
    if (!m_pBound)
        return false;
    const float fInverse = 1.0f / GetUiScale();
    // At scale 0.8 the inverse is 1.25 and the last term is -160, so x = 640 stays 640 and x =
    // 1152 becomes 1280, before the position is subtracted.
    const float fMappedX = fX * fInverse - m_fPosX + (-1280.0f * fInverse + 1280.0f) * 0.5f;
    return m_pBound->HitTest(fMappedX, fY - m_fPosY);
}

void UI_Button::Play(uint32_t uiFrom, uint32_t uiTo)
{
    SceneManager::Get().PlayObjectLabels(m_uiElementId, uiFrom, uiTo, 0, true);
}

void UI_Button::PlayFull()
{
    Play(m_uiLabelA, m_uiLabelC);
}

void UI_Button::PlayIn()
{
    Play(m_uiLabelA, m_uiLabelB);
}

void UI_Button::Hold()
{
    Play(m_uiLabelB, m_uiLabelB);
}

void UI_Button::PlayOut()
{
    Play(m_uiLabelB, m_uiLabelC);
}
