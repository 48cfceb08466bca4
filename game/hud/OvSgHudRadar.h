#pragma once
// OvDefHudRadar ('OAHR') and OvSgHudRadar ('OAHr'): the sneaking radar. While
// the player's actor sneaks, the instance draws over the picture one small
// marker per foe actor and per venom vine of the adventure-game manager's node
// list near the player: on a ring of 400 units around the centre of the 1000 x
// 1000 overlay space, at the foe's bearing seen along the camera's horizontal
// viewing direction, coloured by its alert (green, yellow, red), larger and
// more opaque the nearer it is. The definition holds the tuning attributes and
// the radar's private material; the instance only draws.
//
// Ownership: counted nodes of the adventure-game manager. The definition holds
// one reference on its material (made on the first render, dropped by Reset
// and by destruction); the material also stays in the material manager's list.
// Thread: main thread (the render traversal). Errors: none; without a player
// camera, a player actor, a sneaking player or a debug-draw manager nothing is
// drawn.
#include <cstdint>

#include "core/OvDefNode.h"
#include "core/OvSgNode.h"

class OvDefMaterialNode;
class OvDefTextureNode;
class OvVector4;

// Marker kinds: the colour of an alert level (foes) or of a vine's state.
enum OvRadarMarkerKind : uint32_t
{
    OV_RADAR_GREEN = 0,
    OV_RADAR_YELLOW = 1,
    OV_RADAR_RED = 2,
};

class OvDefHudRadar : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefHudRadar)

public:
    OvDefHudRadar() = default;
    ~OvDefHudRadar() override;

    // The thirteen tuning attributes in order; the icon.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Drops the material (the next render makes a new one), sets the
    // reset-pending flag; 1.
    int Reset(OvMessage* pMessage) override;
    // An OvSgHudRadar linked to this definition, with one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    // The radar material, made on first use (no reference for the caller); null
    // without a material manager.
    OvDefMaterialNode* GetMaterial();
    OvDefMaterialNode* PeekMaterial() const { return m_pMaterial; }

    // The marker of kind k at radar coordinates (x, z) (metres along the side and
    // forward axes) in a window of that aspect (height / width): false when it
    // lies beyond "RangeOutter". Fills the six vertices.
    bool BuildMarker(float fX, float fZ, uint32_t uiKind, float fAspect, OvVector4* pPoints, uint32_t* puiColours,
                     float* pfUvs) const;

    // --- Fields, in the engine's order -------------------------------------------
    float m_fRangeInner = 4.0f;            // m: full size and opacity up to here
    float m_fRangeOutter = 40.0f;          // m: nothing beyond
    uint32_t m_bScaleWithDist = 1;
    float m_fDotSizeMin = 24.0f;           // overlay units
    float m_fDotSizeMax = 96.0f;           // overlay units
    uint32_t m_bFadeWithDist = 1;
    float m_fAlphaMul = 0.66f;
    float m_fAlphaMin = 0.06125f;
    float m_fAlphaMax = 0.9f;
    float m_fAlertScaleBoost = 0.25f;
    float m_fDotDrawTopHeight = 1.0f;      // marker sizes
    float m_fDotDrawCentreHeight = 0.0f;   // marker sizes
    float m_fDotDrawBtmHeight = -2.0f;     // marker sizes

private:
    OvDefMaterialNode* m_pMaterial = nullptr;   // counted
};

class OvSgHudRadar : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvSgHudRadar)

public:
    // The icon only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The markers of this frame, while the player sneaks.
    void Render() override;
};

// The texture the radar material draws its markers with: the effects manager's
// dot when it is open, else the texture manager's white; no reference.
OvDefTextureNode* OvHudRadarTexture();
