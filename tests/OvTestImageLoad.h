#pragma once
// OvTestImageLoad: what the tests that load definition images through the real
// loader share.
//   OvTestImageApplication: the test application of a real load; it finds
//   classes through the managers and gives image blocks back as the engine does.
//   OvTestDrainManagers: unlinks and releases whatever the managers still list,
//   so the next test starts with empty lists.
//   OvTestWriteImage / OvTestReadImage: an image written to bytes, and the first
//   half of a load over those bytes (read, checked, relocated; quiet).
//   OvTestLoadImageFile: an image written into a folder and loaded whole through
//   the file manager.
//
// Header only, so every test program that links core and runtime can use it.
// Thread: the test's. Errors: OvTestDrainManagers answers false when nodes stay
// listed after its passes; the caller decides whether that fails the test.
// OvTestWriteImage fails the test when the writer refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/OvDefNode.h"
#include "core/OvManagerBase.h"
#include "core/OvMemoryFile.h"
#include "core/OvSgNode.h"
#include "core/OvTestApplication.h"
#include "runtime/OvDefFileNode.h"
#include "runtime/OvDefImage.h"
#include "runtime/OvFileManager.h"
#include "tools/pack/OvImageWriter.h"

class OvTestImageApplication : public OvTestApplication
{
public:
    OvTestImageApplication() { m_bFindInManagers = true; }
    int FreeImage(OvNodeBase* pNode) override
    {
        OvTestApplication::FreeImage(pNode);
        return OvReleaseNodeImageBlock(pNode);
    }
};

inline bool OvTestDrainManagers(OvTestApplication& rApp, std::initializer_list<OvManagerBase*> managers)
{
    return OvDrainListedNodes([&rApp] { rApp.FlushDeferred(); }, std::vector<OvManagerBase*>(managers));
}

inline std::vector<uint8_t> OvTestWriteImage(OvImageWriter& rWriter)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(rWriter.Write(bytes)) << rWriter.GetError();
    return bytes;
}

// Writes the image as "<name>.Epc" in the folder and loads it quietly through the
// file manager under "<name>.xml". The root is appended to rRoots (the caller
// releases it) and answered, or null; pMessage gets the loader's message.
inline OvDefFileNode* OvTestLoadImageFile(OvImageWriter& rWriter, const std::filesystem::path& folder,
                                          const std::string& name, std::vector<OvNodeBase*>& rRoots,
                                          std::string* pMessage = nullptr)
{
    EXPECT_TRUE(rWriter.WriteFile((folder / (name + ".Epc")).string())) << rWriter.GetError();
    const std::string request = (folder / (name + ".xml")).string();
    OvDefImage image(OvFileManager::Get());
    image.SetQuiet(true);
    OvDefImageRequest r;
    r.m_pcFileName = request.c_str();
    OvDefFileNode* pRoot = image.Load(r);
    if (pMessage)
        *pMessage = image.GetMessage();
    if (pRoot)
        rRoots.push_back(pRoot);
    return pRoot;
}

// pcPath and pcName are the file and request names the image is read under.
struct OvTestReadImage
{
    OvTestReadImage(const std::vector<uint8_t>& bytes, const char* pcPath, const char* pcName)
        : m_File(std::string(bytes.begin(), bytes.end())), m_Image(nullptr)
    {
        m_Image.SetQuiet(true);
        m_eState = m_Image.ReadFrom(&m_File, pcPath, pcName);
    }
    // The data block of chunk uiChunk.
    OvImageBlockView DataBlock(uint32_t uiChunk) const
    {
        const OvDefImageChunk& chunk = m_Image.GetChunk(uiChunk);
        return OvImageBlockView(chunk.m_pDataBlock, chunk.m_uiDataSize);
    }
    OvMemoryFile m_File;
    OvDefImage m_Image;
    OvImageReadState m_eState;
};
