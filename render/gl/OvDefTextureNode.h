#pragma once
// OvDefTextureNode: a texture definition. It says how the texture is sampled
// (filter and wrap codes, mip-map bias, border colour), carries an optional
// texture-coordinate animation (scroll, rotation, scale, flip-book frames), a
// fixed UV offset and an alpha gain, and holds its image as the associated node
// (an OvResTexture). Bind makes the resource current on a texture unit, advances
// the animation at most once per frame and stages the unit's texture matrix.
//
// Ownership: reference counted; the texture manager lists it. It holds its
// resource through the associated-node reference and owns its animation record
// and runtime data. Thread: main thread. Errors: none reported; a definition
// without resource binds nothing.
#include <cstdint>
#include <memory>

#include "core/OvDefNode.h"
#include "core/OvDummyBaseClass.h"
#include "core/OvMatrix44.h"
#include "core/OvRGBA.h"
#include "core/OvVector2.h"
#include "render/gl/OvResTextureRecord.h"

class OvResTexture;

// Base flag: the definition has an animation record.
inline constexpr uint32_t OV_TEXTURE_ANIMATED = 0x200000u;

// The per-definition animation state and texture matrix.
class OvDefTextureRuntimeData : public OvDummyBaseClass
{
public:
    float m_fDirection = 1.0f;     // +1 or -1 (ping-pong)
    float m_fScrollU = 0.0f;
    float m_fScrollV = 0.0f;
    float m_fAngle = 0.0f;         // radians
    uint32_t m_uiFrameStamp = 0;   // the clock's frame counter at the last bind
    float m_fFrame = 0.0f;         // current flip-book frame
    float m_fRandomTimer = 0.0f;
    OvMatrix44 m_TextureMatrix;    // by rows
};

class OvDefTextureNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefTextureNode)

public:
    OvDefTextureNode();
    ~OvDefTextureNode() override;

    // "offset" and "alphaGain".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The definition's part; a resource whose format word has 0x8000 or 0x4000000
    // clears both wrap fields.
    void SetAssociatedNode(OvNodeBase* pNode) override;

    // Forwards to the resource's upload; 0 without one.
    virtual int Upload(const void* pData, uint32_t uiDataSize, uint32_t uiRowPitch, uint32_t uiIndex);
    // Forwards to the resource's readiness; 0 without one.
    virtual int IsResourceReady();
    // Binds to the unit (0-7) with the texture matrix; nothing without resource.
    virtual void Bind(uint32_t uiUnit);
    // True when bound in this frame or the previous one.
    virtual bool WasUsedRecently() const;

    OvResTexture* GetResource() const;
    OvDefTextureRuntimeData& GetRuntime() { return m_Runtime; }
    const OvDefTextureRuntimeData& GetRuntime() const { return m_Runtime; }
    // The animation record, made (all zero, scale 1) when there is none; sets the
    // animated base flag.
    OvTextureAnimationRecord& MakeAnimation();
    OvTextureAnimationRecord* GetAnimation() const { return m_pAnimation.get(); }
    void DropAnimation();

    // --- Fields -----------------------------------------------------------------------
    uint32_t m_uiSamplerFlags = OV_SAMPLER_DEFAULT;
    OvRGBA m_BorderColour;
    float m_fMipMapBias = 0.0f;
    OvVector2 offset;               // attribute "offset"
    float alphaGain = 1.0f;         // attribute "alphaGain"

private:
    // The animation step: advances once per frame, builds and stages the matrix.
    void Animate(uint32_t uiUnit, OvResTexture* pResource);

    std::unique_ptr<OvTextureAnimationRecord> m_pAnimation;
    OvDefTextureRuntimeData m_Runtime;
};

// Stages rows 0 and 1 of the matrix in registers 55 + 2 x unit and 56 + 2 x unit
// of the vertex staging array and marks them dirty.
void SetTextureTransform(OvDefTextureNode* pDef, uint32_t uiUnit, const OvMatrix44& matrix);
