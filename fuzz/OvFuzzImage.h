#pragma once
// OvFuzzImage: what the definition-image targets share.
//   OvFuzzImageApplication: the test application of a real load; it gives image
//   blocks back as the engine's application does.
//   OvFuzzEachDefinition: the bytes written to the run's scratch "fuzz.Epc" and
//   loaded by name as a level's file is ("fuzz.xml" beside it: read, checked,
//   relocated, built, data blocks read from the file), then fn called on every
//   definition built; the root is released after.
//
// Header only. Thread: the fuzzer's. Errors: a refused image builds nothing;
// a missing file manager stops the run at once.
#include <cstdint>
#include <string>

#include "OvFuzzSupport.h"
#include "runtime/OvDefFileNode.h"
#include "runtime/OvDefImage.h"
#include "runtime/OvFileManager.h"

class OvFuzzImageApplication : public OvTestApplication
{
public:
    OvFuzzImageApplication() { m_bFindInManagers = true; }
    int FreeImage(OvNodeBase* pNode) override
    {
        OvTestApplication::FreeImage(pNode);
        return OvReleaseNodeImageBlock(pNode);
    }
};

template <class F>
void OvFuzzEachDefinition(const uint8_t* pData, size_t uiSize, F&& fn)
{
    OvFileManager* pFiles = OvFileManager::Get();
    OvFuzzRequire(pFiles != nullptr, "no file manager");
    const std::string path = OvFuzzScratchFile("fuzz.Epc", pData, uiSize);
    const std::string name = path.substr(0, path.size() - 4) + ".xml";
    OvDefImage image(pFiles);
    image.SetQuiet(true);
    OvDefImageRequest request;
    request.m_pcFileName = name.c_str();
    OvDefFileNode* pRoot = image.Load(request);
    if (!pRoot)
        return;
    for (uint32_t i = 0; i < pRoot->GetDefinitionCount(); ++i)
    {
        if (OvDefNode* pDef = pRoot->GetDefinitionAt(i))
            fn(pDef);
    }
    OvNodeBase::Release(pRoot);
}
