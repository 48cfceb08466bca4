// Imported particle systems: a definition image read, checked and built as a
// file read by name is, then each system instanced and run for frames, as a
// level would show it: emitters, shapes, fields and their texture scroll.
#include <cstdint>

#include "OvFuzzImage.h"
#include "core/OvSgNode.h"
#include "fx/imported/OvDefMdlParticleNodes.h"

namespace
{
void UpdateTree(OvSgNode* pNode)
{
    pNode->Update();
    for (OvSgNode* pChild = pNode->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
        UpdateTree(pChild);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    static const std::vector<OvManagerBase*> s_Managers = OvFuzzManagers();
    static OvFuzzImageApplication s_App;
    OvFuzzEachDefinition(pData, uiSize, [](OvDefNode* pDef) {
        auto* pSystem = dynamic_cast<OvDefMdlParticleSystemNode*>(pDef);
        OvSgNode* pInstance = pSystem ? pSystem->CreateInstance(0, nullptr, nullptr, 1) : nullptr;
        if (!pInstance)
            return;
        // Three short frames, then one of a minute.
        for (float fFrame : {1.0f / 30.0f, 1.0f / 30.0f, 1.0f / 30.0f, 60.0f})
        {
            s_App.m_fFrameTime = fFrame;
            UpdateTree(pInstance);
        }
        s_App.m_fFrameTime = 0.0f;
        pInstance->RemoveFromTree(1, 0);
        OvNodeBase::Release(pInstance);
    });
    OvDrainListedNodes([] { s_App.FlushDeferred(); }, s_Managers);
    return 0;
}
