// End to end: an imported particle system written by the packer is requested
// asynchronously, read on the loader thread, built on the main thread into the
// imported-particle manager, and instantiated under a scene as a linked tree.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "OvMdlParticleTestSupport.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvMaterialManager.h"
#include "runtime/OvDefAsyncFileHandle.h"
#include "world/OvSgSceneNode.h"

using namespace mdltest;

namespace
{
// Takes one packed particle system through the whole load path: the image is written to the
// fixture's folder, requested asynchronously, served on a second thread and finished by Update on
// the main thread. The test then looks up the built definitions by name, instantiates the system
// under a scene node and checks how emitter, shape and fields are linked. The request and the
// scene are members so that the destructor can let them go even when an assertion ends the test
// early.
class MdlParticleImageLoadTest : public Fixture
{
protected:
    ~MdlParticleImageLoadTest() override
    {
        if (m_pRequest)
            OvNodeBase::Release(m_pRequest);
        if (m_pScene)
        {
            // The system is made with a parent, so Make does not list it in m_Roots; the scene has
            // to be taken down here, before the base destructor releases the held nodes.
            m_pScene->RemoveFromTree(1, 0);
            OvNodeBase::Release(m_pScene);
        }
        OvTestDrainManagers(m_App, {dynamic_cast<OvManagerBase*>(OvMaterialManager::s_pInstance)});
    }
    OvNodeBase* m_pRequest = nullptr;
    OvSgSceneNode* m_pScene = nullptr;
};
}  // namespace

TEST_F(MdlParticleImageLoadTest, AnAsyncLoadBuildsTheSystemWhichInstantiatesAsALinkedTree)
{
    OvImageWriter writer;
    WriteFxSystem(writer);
    ASSERT_TRUE(writer.WriteFile((m_Folder / "Fx.Epc").string())) << writer.GetError();
    OvFileManager* pFiles = OvFileManager::Get();
    ASSERT_NE(pFiles, nullptr);
    pFiles->SetMainThread();

    const std::string request = (m_Folder / "Fx.xml").string();
    m_pRequest = pFiles->RequestFileLoad(request.c_str(), OV_LOAD_ASYNC, nullptr, nullptr, nullptr);
    auto* pRecord = dynamic_cast<OvDefAsyncFileHandle*>(m_pRequest);
    ASSERT_NE(pRecord, nullptr);
    std::thread loader([pFiles] { pFiles->ServeOneJob(); });
    loader.join();
    // At most 500 waits of 10 ms, about 5 seconds, so a load that queues no main-thread step fails
    // in the checks below instead of hanging.
    for (int i = 0; i < 500 && pFiles->GetMainThreadStepCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(OvMdlParticleManager::Get()->FindDefNodeByName("FxSystem"), nullptr) << "nothing built on the loader";
    pFiles->Update();
    ASSERT_EQ(pRecord->GetState(), OV_JOB_FINISHED);
    ASSERT_NE(pRecord->GetResult(), nullptr);

    OvDefNode* pFound = OvMdlParticleManager::Get()->FindDefNodeByName("FxSystem");
    auto* pSystemDef = dynamic_cast<OvDefMdlParticleSystemNode*>(pFound);
    // The lookup's reference is given back at once, after the cast has read the object; later uses
    // of pSystemDef rely on the definition being held elsewhere.
    OvNodeBase::Release(pFound);
    ASSERT_NE(pSystemDef, nullptr);
    OvDefNode* pShapeFound = OvMdlParticleManager::Get()->FindDefNodeByName("FxShape");
    auto* pShapeDef = dynamic_cast<OvDefMdlParticleNode*>(pShapeFound);
    OvNodeBase::Release(pShapeFound);
    ASSERT_NE(pShapeDef, nullptr);
    ASSERT_NE(dynamic_cast<OvDefMaterialNode*>(pShapeDef->GetMaterial()), nullptr);
    EXPECT_STREQ(pShapeDef->GetMaterial()->GetName(), "FxSmoke");
    EXPECT_NE(pShapeDef->GetRamp(OV_MDL_RAMP_COLOUR), nullptr);
    EXPECT_NE(pShapeDef->GetRamp(OV_MDL_RAMP_OPACITY), nullptr);

    m_pScene = new OvSgSceneNode;
    m_pScene->AddRef();
    auto* pSystem = Make<OvSgMdlParticleSystemNode>(pSystemDef, m_pScene);
    ASSERT_NE(pSystem, nullptr);
    EXPECT_EQ(pSystem->GetParent(), m_pScene);
    ASSERT_EQ(pSystem->GetEmitterCount(), 1u);
    ASSERT_EQ(pSystem->GetParticleCount(), 1u);
    ASSERT_EQ(pSystem->GetFieldCount(), 2u);
    OvSgMdlEmitterNode* pEmitter = pSystem->GetEmitter(0);
    OvSgMdlParticleNode* pShape = pSystem->GetParticle(0);
    EXPECT_EQ(pShape->m_pSourceEmitter, pEmitter);
    ASSERT_EQ(pShape->m_FirstFields.GetCount(), 1u);
    ASSERT_EQ(pShape->m_SecondFields.GetCount(), 1u);
    EXPECT_EQ(static_cast<OvSgMdlParticleFieldNode*>(pShape->m_FirstFields.Get(0))->m_uiKind, 4u);
    EXPECT_EQ(static_cast<OvSgMdlParticleFieldNode*>(pShape->m_SecondFields.Get(0))->m_uiKind, 3u);

    // The animated "rate" came through: half way to the second key.
    m_App.m_fFrameTime = 1.5f;
    // Time 1.5 lies between the keys at 1 and 2, so the rate is 10 + 0.5 * 10 = 15, not the
    // record's fixed 50.
    pEmitter->Update();
    EXPECT_NEAR(pEmitter->m_fCurrentRate, 15.0f, 1e-5f);
}
