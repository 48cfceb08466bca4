#pragma once
// OvDefActorLookHeresAnAnimStreamForYou ('DHAF'): a definition whose only job
// is to keep an animation stream definition loaded: its "Animation" attribute
// names the stream and the definition holds a reference on it for as long as
// it lives. It makes no instances.
//
// Ownership: a counted definition; m_pAnimation is a counted reference,
// released with the definition. Thread: main thread. Errors: none.
#include "core/OvDefNode.h"

class OvDefActorLookHeresAnAnimStreamForYou : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefActorLookHeresAnAnimStreamForYou)

public:
    ~OvDefActorLookHeresAnAnimStreamForYou() override;
    // "Animation", a node reference accepting "OvDefAnimStreamNode".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Nothing is made.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        return nullptr;
    }
    // Counted; null releases.
    void SetAnimation(OvNodeBase* pAnimation);

    OvNodeBase* m_pAnimation = nullptr;   // counted: the stream definition kept alive
};
