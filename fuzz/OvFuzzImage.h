#pragma once
// OvFuzzImage: what the definition-image targets share.
//   OvFuzzImageApplication: the test application of a real load; it gives image
//   blocks back as the engine's application does.
//   OvFuzzEachDefinition: the bytes read, checked and built as a file read by
//   name is ("fuzz.Epc" under "fuzz.xml"), then fn called on every definition
//   built; the root is released after.
//
// Header only. Thread: the fuzzer's. Errors: a refused image builds nothing;
// a missing file manager stops the run at once.
#include <cstdint>
#include <string>

#include "OvFuzzSupport.h"
#include "core/OvMemoryFile.h"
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
    OvMemoryFile file(std::string(reinterpret_cast<const char*>(pData), uiSize));
    OvDefImage image(pFiles);
    image.SetQuiet(true);
    if (image.ReadFrom(&file, "fuzz.Epc", "fuzz") != OvImageReadState::Ready)
        return;
    OvDefImageRequest request;
    request.m_pcFileName = "fuzz.xml";
    OvDefFileNode* pRoot = image.Build(request);
    if (!pRoot)
        return;
    for (uint32_t i = 0; i < pRoot->GetDefinitionCount(); ++i)
    {
        if (OvDefNode* pDef = pRoot->GetDefinitionAt(i))
            fn(pDef);
    }
    OvNodeBase::Release(pRoot);
}
