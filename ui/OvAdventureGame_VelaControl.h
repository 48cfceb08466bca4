#pragma once
// Screen controls: the hit shapes (rectangle, circle, polygon) and the control a
// screen keeps for each layout element the pointer can hit, with the button that
// plays its element between three key-frame labels.
//
// Coordinates are layout pixels (1280 x 720). The hit test undoes the horizontal
// UI scale, which stretches the drawn layout about x = 640.
//
// Ownership: a control owns its bound; a polygon owns a copy of its points.
// Screens delete controls through the base type, so its destructor is virtual.
// Thread: main thread. Errors: none.
#include <cstdint>
#include <vector>

class OvAdventureGame_VelaBound
{
public:
    virtual void SetSize(float fSize) { m_fSize = fSize; }
    virtual float GetSize() const { return m_fSize; }
    virtual ~OvAdventureGame_VelaBound() = default;
    // Whether the point, relative to the control's position, lies in the shape.
    virtual bool HitTest(float fX, float fY) const = 0;

    float m_fSize = 0.0f;   // circle radius, rectangle half width, 0 for a polygon
};

class OvAdventureGame_VelaBoundRect : public OvAdventureGame_VelaBound
{
public:
    OvAdventureGame_VelaBoundRect(float fHalfWidth, float fHalfHeight) : m_fHalfHeight(fHalfHeight)
    {
        m_fSize = fHalfWidth;
    }
    bool HitTest(float fX, float fY) const override;

    float m_fHalfHeight = 0.0f;
};

class OvAdventureGame_VelaBoundCircle : public OvAdventureGame_VelaBound
{
public:
    explicit OvAdventureGame_VelaBoundCircle(float fRadius) { m_fSize = fRadius; }
    bool HitTest(float fX, float fY) const override;
};

class OvAdventureGame_VelaBoundPoly : public OvAdventureGame_VelaBound
{
public:
    // pfPoints: iCount pairs x, y in order around the outline, copied.
    OvAdventureGame_VelaBoundPoly(const float* pfPoints, int32_t iCount);
    void SetSize(float) override { m_fSize = 0.0f; }
    float GetSize() const override { return GetWidth(); }
    // Even-odd crossing count of a segment from left of the outline to the point.
    bool HitTest(float fX, float fY) const override;
    // The largest point x minus the smallest.
    virtual float GetWidth() const;

    int32_t m_iCount = 0;
    std::vector<float> m_Points;
};

class OvAdventureGame_VelaControl
{
public:
    OvAdventureGame_VelaControl() = default;
    explicit OvAdventureGame_VelaControl(uint32_t uiElementId) : m_uiElementId(uiElementId) {}
    OvAdventureGame_VelaControl(const OvAdventureGame_VelaControl&) = delete;
    OvAdventureGame_VelaControl& operator=(const OvAdventureGame_VelaControl&) = delete;

    virtual void PlayFull() {}
    virtual void PlayIn() {}
    virtual void Hold() {}
    virtual void PlayOut() {}
    virtual void ExtraHook() {}
    virtual ~OvAdventureGame_VelaControl();

    // Each replaces the current bound.
    void SetRectBound(float fHalfWidth, float fHalfHeight);
    void SetCircleBound(float fRadius);
    void SetPolygonBound(const float* pfPoints, int32_t iCount);
    // Whether the layout point (x, y) hits the bound; ignores m_bEnabled.
    bool HitTest(float fX, float fY) const;

    uint32_t m_uiElementId = 0;
    uint32_t m_uiPriority = 0;   // the lowest value wins among overlapping hits
    int32_t m_bUserFlag = 0;
    int32_t m_bEnabled = 1;
    float m_fPosX = 0.0f, m_fPosY = 0.0f;
    OvAdventureGame_VelaBound* m_pBound = nullptr;   // owned

private:
    void ReplaceBound(OvAdventureGame_VelaBound* pBound);
};

// A control that plays its element between labels A, B and C, linear and with
// propagation so that a group's children play too.
class UI_Button : public OvAdventureGame_VelaControl
{
public:
    explicit UI_Button(uint32_t uiElementId) : OvAdventureGame_VelaControl(uiElementId) {}
    static UI_Button* ConstructUnbound() { return new UI_Button(0); }

    void PlayFull() override;   // A to C
    void PlayIn() override;     // A to B
    void Hold() override;       // B to B: jumps to B and stays
    void PlayOut() override;    // B to C

    uint32_t m_uiLabelA = 0, m_uiLabelB = 0, m_uiLabelC = 0;

private:
    void Play(uint32_t uiFrom, uint32_t uiTo);
};
