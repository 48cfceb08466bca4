#pragma once
// OvDefVParticleStyleBase ('OVPB'): the definition of a V-particle style, placed
// below an emitter: how its particles live, look and die. The base holds the
// life range; its instances (OvSgVParticleStyleBase) have no container class and
// never hold particles. The standard style derives from it.
//
// Ownership: a counted definition listed by the V-particle manager.
// Thread: main thread. Errors: nothing is reported.
#include "core/OvDefNode.h"

inline constexpr const char* OV_VPARTICLE_STYLE_ICON = "Icons/OvParticleNode.bmp";

class OvDefVParticleStyleBase : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefVParticleStyleBase)

public:
    // Icons, editor word 0, then "LifeMin" and "LifeMax".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A base style instance below pParent, one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    float LifeMin = 1.0f;   // seconds
    float LifeMax = 1.0f;   // seconds

protected:
    // Instantiate (listed by the manager) and one reference for the caller.
    OvSgNode* InstantiateStyle(OvSgNode* pInstance, uint32_t uiId, const char* pcName, OvSgNode* pParent,
                               int bWithChildren);
};
