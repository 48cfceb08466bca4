#pragma once
// OvSgLightNode ('OSLN'): a placed light. Each frame its Update turns the
// definition's values (and the animator channel's light overrides) into the
// effective colour, intensity and radius, and registers the light with one render
// node (scene, local-scope node, parent or area); the render traversal then pushes
// it onto one of the light manager's stacks. Light geometry comes from the world
// matrix of the current frame buffer: row 2 the axis, row 3 the position.
//
// Ownership: a counted instance like every node. The last-lit entity is a plain
// pointer, only compared. A sun light clears the manager's SunLight as it goes.
// Thread: main thread. Errors: none; a light without a definition does nothing.
#include <cstdint>

#include "core/OvSgTransformNode.h"
#include "core/OvVector4.h"
#include "world/OvWorldRecords.h"

class OvDefLightNode;

// The single-precision third used for intensities.
inline constexpr float OV_LIGHT_THIRD = 0.333333f;
inline constexpr const char* OV_LIGHT_ICON = "Icons/OvLightNode.bmp";

class OvSgLightNode : public OvSgTransformNode, public OvSceneLight
{
    OV_DECLARE_NODE_CLASS(OvSgLightNode)

public:
    OvSgLightNode() = default;
    // A sun light leaves no dangling SunLight behind.
    ~OvSgLightNode() override;

    // "IntensityMultiplier", "Radius" and the output colour attributes.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // 1, without the transform node's set-up.
    int CreateRuntimeData() override { return 1; }
    OvString GetDescription() override;
    // Effective values from the definition, then registration with a render node.
    void Update() override;
    // The base step, then ShadowMul from the definition's AllowShadowMapCast.
    void AgeWorldMatrixFlags() override;
    // A box of half-size 0.5 around the world position. 1.
    int GetBoundingBox(OvBoundingBox& box) override;

    // Colour, intensity and inverse radius from the definition, the animator
    // channel's overrides and the intensity multiplier.
    void ApplyDefinition();

    OvDefLightNode* GetLightDefinition() const;
    uint32_t GetLightType() const;
    OvVector3 GetAxis() const;
    OvVector3 GetPosition() const { return GetWorldPosition(); }

    // --- What the render traversal reads ----------------------------------------------
    int HasLightDefinition() const override { return GetLightDefinition() ? 1 : 0; }
    float GetCurrentStrength() const override { return m_fIntensity; }
    uint32_t GetDefinitionLightFlags() const override;

    // --- Fields, in the engine's order -------------------------------------------
    float m_fIntensity = 0.0f;
    OvVector4 m_Colour{1.0f, 1.0f, 1.0f, 1.0f};   // effective red, green, blue, ShadowMul
    float m_fRadius = 1.0f;
    float m_fInverseRadius = 1.0f;
    uint32_t m_uiReserved = 0;
    float m_fReserved = 1.0f;
    const OvNodeBase* m_pLastLitEntity = nullptr; // plain: only compared
    float m_fIntensityMultiplier = 1.0f;
};
