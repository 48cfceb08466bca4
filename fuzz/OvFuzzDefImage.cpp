// Definition images (".Epc"), fed through the loader as a file read by name is:
// read, checked, relocated, built into definitions and resources. Then what
// a frame would do next with them: the data-size check of every texture before
// its upload, the shaded debug colour of every collision-mesh triangle, and an
// imported particle system instantiated and linked.
#include <cstdint>
#include <cstdio>

#include "OvFuzzImage.h"
#include "core/OvChunkHeaderBase.h"
#include "core/OvSgManager.h"
#include "core/OvVector3.h"
#include "fx/imported/OvDefMdlParticleNodes.h"
#include "physics/OvCollObject_Mesh.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvResTexture.h"

namespace
{
void UseDefinition(OvDefNode* pDef)
{
    if (auto* pTexture = dynamic_cast<OvDefTextureNode*>(pDef))
    {
        if (OvResTexture* pResource = pTexture->GetResource())
            (void)pResource->HasEnoughData();
    }
    if (auto* pMesh = dynamic_cast<OvCollObject_Mesh*>(pDef->GetAssociatedNode()))
    {
        for (uint32_t i = 0; i < pMesh->GetTriangleCount(); ++i)
            (void)pMesh->GetTriangleDebugColour(i, 0xFF808080u, true, OvVector3(0.0f, 0.0f, 1.0f));
    }
    if (auto* pSystem = dynamic_cast<OvDefMdlParticleSystemNode*>(pDef))
    {
        if (OvSgNode* pInstance = pSystem->CreateInstance(0, nullptr, nullptr, 1))
        {
            pInstance->RemoveFromTree(1, 0);
            OvNodeBase::Release(pInstance);
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    static const std::vector<OvManagerBase*> s_Managers = OvFuzzManagers();
    static OvFuzzImageApplication s_App;
    static const bool s_bMeshListed = (OvSgManager::Get()->AddClass(&OvCollObject_Mesh::s_Rtti), true);
    (void)s_bMeshListed;
    OvFuzzEachDefinition(pData, uiSize, UseDefinition);
    OvDrainListedNodes([] { s_App.FlushDeferred(); }, s_Managers);
    return 0;
}
