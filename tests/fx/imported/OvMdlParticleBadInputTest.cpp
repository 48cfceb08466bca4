// Damaged imported-particle images met in the wild: each is loaded through the
// real loader, its systems instanced and run for some frames. A damaged image
// is refused with a message; a sound one with absurd values runs its frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "OvMdlParticleTestSupport.h"

using namespace mdltest;

namespace
{
class MdlParticleBadInputTest : public Fixture
{
protected:
    // Loads the input through the file manager as a level's file is read; the
    // root (held by the fixture) or null.
    OvDefFileNode* LoadInput(const std::string& name, std::string& rMessage)
    {
        const std::string stem = std::filesystem::path(name).stem().string();
        std::filesystem::copy_file(std::string(OV_SOURCE_DIR) + "/tests/fx/imported/bad-inputs/" + name,
                                   m_Folder / (stem + ".Epc"));
        const std::string request = (m_Folder / (stem + ".xml")).string();
        OvDefImage image(OvFileManager::Get());
        image.SetQuiet(true);
        OvDefImageRequest r;
        r.m_pcFileName = request.c_str();
        OvDefFileNode* pRoot = image.Load(r);
        rMessage = image.GetMessage();
        if (pRoot)
            m_Images.push_back(pRoot);
        return pRoot;
    }
    static void UpdateTree(OvSgNode* pNode)
    {
        pNode->Update();
        for (OvSgNode* pChild = pNode->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
            UpdateTree(pChild);
    }
    // Every system of the image instanced and run; the number of systems.
    int RunSystems(OvDefFileNode* pRoot, int iFrames)
    {
        int iSystems = 0;
        for (uint32_t i = 0; i < pRoot->GetDefinitionCount(); ++i)
        {
            auto* pSystemDef = dynamic_cast<OvDefMdlParticleSystemNode*>(pRoot->GetDefinitionAt(i));
            OvSgNode* pSystem = pSystemDef ? Make(pSystemDef) : nullptr;
            if (!pSystem)
                continue;
            ++iSystems;
            for (int iFrame = 0; iFrame < iFrames; ++iFrame)
                UpdateTree(pSystem);
        }
        return iSystems;
    }
};
}  // namespace

// A texture scroll rate of 1e30 once stepped its offset back by 1.0 at a time,
// which never ends once a float's step is past 1; a fuzzed image did the same.
TEST_F(MdlParticleBadInputTest, HugeTextureScrollRatesWrapInEveryFrame)
{
    for (const char* pcName : {"emitter-uscroll-1e30.Epc", "timeout-fuzzer.Epc"})
    {
        SCOPED_TRACE(pcName);
        std::string message;
        OvDefFileNode* pRoot = LoadInput(pcName, message);
        ASSERT_NE(pRoot, nullptr) << message;
        m_App.m_fFrameTime = 1.0f / 30.0f;
        EXPECT_GE(RunSystems(pRoot, 30), 1);
        if (auto* pShape = m_Roots.empty() ? nullptr : Find<OvSgMdlParticleNode>(m_Roots.back()))
        {
            EXPECT_GE(pShape->m_fTexOffsetU, 0.0f);
            EXPECT_LE(pShape->m_fTexOffsetU, 1.0f);
            EXPECT_GE(pShape->m_fTexOffsetV, 0.0f);
            EXPECT_LE(pShape->m_fTexOffsetV, 1.0f);
        }
    }
}

// The rate chunk's value data lay over its own animation record: the load's key
// write overwrote the record's times pointer.
TEST_F(MdlParticleBadInputTest, ValueDataOverlappingTheAnimationRecordIsADamagedImage)
{
    std::string message;
    EXPECT_EQ(LoadInput("rate-chunk-data-over-anim-record.Epc", message), nullptr);
    EXPECT_NE(message.find("overlap"), std::string::npos) << message;
}
