#pragma once
// What the imported-particle tests share: a fixture that writes images with the
// packer and loads them through the real loader, finds the definitions built
// from their chunks, makes instances, and lets everything go at the end; and
// definitions made in code with the names they link.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "OvTestImageLoad.h"
#include "core/OvSgManager.h"
#include "fx/imported/OvDefMdlParticleNodes.h"
#include "fx/imported/OvMdlParticleChunks.h"
#include "fx/imported/OvMdlParticleManager.h"
#include "fx/imported/OvSgMdlEmitterNode.h"
#include "fx/imported/OvSgMdlParticleFieldNode.h"
#include "fx/imported/OvSgMdlParticleNode.h"
#include "fx/imported/OvSgMdlParticleSystemNode.h"
#include "runtime/OvFileManager.h"
#include "tools/pack/OvPackMaterialHeaders.h"
#include "tools/pack/OvPackMdlParticles.h"

namespace mdltest
{
class Fixture : public ::testing::Test
{
protected:
    Fixture()
    {
        OvTestBuildAndNumberClasses();
        m_Folder = std::filesystem::temp_directory_path() /
                   ("ovmdl-" + std::to_string(getpid()) + "-" + std::to_string(s_iFolder++));
        std::filesystem::create_directories(m_Folder);
    }
    ~Fixture() override
    {
        m_App.m_fFrameTime = 0.0f;
        for (OvSgNode* pRoot : m_Roots)
            pRoot->RemoveFromTree(1, 0);
        for (OvNodeBase* pNode : m_Held)
            OvNodeBase::Release(pNode);
        for (OvNodeBase* pRoot : m_Images)
            OvNodeBase::Release(pRoot);
        EXPECT_TRUE(OvTestDrainManagers(m_App, {dynamic_cast<OvManagerBase*>(OvFileManager::s_pInstance),
                                                OvSgManager::Get(), OvMdlParticleManager::Get()}));
        std::error_code ec;
        std::filesystem::remove_all(m_Folder, ec);
    }

    // Loads the image; null (with the loader's message) when refused.
    OvDefFileNode* Load(OvImageWriter& rWriter, std::string* pMessage = nullptr)
    {
        std::string message;
        OvDefFileNode* pRoot =
            OvTestLoadImageFile(rWriter, m_Folder, "Mdl" + std::to_string(m_iImage++), m_Images, &message);
        if (pMessage)
            *pMessage = message;
        return pRoot;
    }
    // The definition built from the loaded image's chunk uiHeader.
    template <class T>
    static T* DefOf(const OvDefFileNode* pRoot, uint32_t uiHeader)
    {
        const OvChunkHeaderBase* pHeader = pRoot ? pRoot->GetChunkHeader(uiHeader) : nullptr;
        return pHeader ? dynamic_cast<T*>(pHeader->m_pDefNode) : nullptr;
    }
    // A definition made in code, listed by the manager and held by the test.
    template <class T>
    T* Def(const char* pcName)
    {
        T* pDef = new T;
        pDef->AddRef();
        pDef->SetName(pcName);
        OvMdlParticleManager::Get()->AppendDefNode(pDef);
        m_Held.push_back(pDef);
        return pDef;
    }
    // An instance (with its child definitions' instances when bWithChildren)
    // under pParent, or a root when null; held by the test.
    template <class T = OvSgNode>
    T* Make(OvDefNode* pDef, OvSgNode* pParent = nullptr, int bWithChildren = 1, const char* pcName = nullptr)
    {
        OvSgNode* pNode = pDef->CreateInstance(0, pcName, pParent, bWithChildren);
        if (!pNode)
            return nullptr;
        m_Held.push_back(pNode);
        if (!pParent)
            m_Roots.push_back(pNode);
        return dynamic_cast<T*>(pNode);
    }
    static uint32_t CountDefinitions()
    {
        uint32_t uiCount = 0;
        for (OvDefNode* pDef = OvMdlParticleManager::Get()->GetFirstDefNode(); pDef; pDef = pDef->m_pNextDef)
            ++uiCount;
        return uiCount;
    }
    // The first node below pNode (depth first) of the exact class, and of the
    // definition named pcDefName when given.
    template <class T>
    static T* Find(OvSgNode* pNode, const char* pcDefName = nullptr)
    {
        for (OvSgNode* pChild = pNode->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
        {
            if (pChild->GetRtti() == &T::s_Rtti &&
                (!pcDefName || std::string(pChild->GetDefinition()->GetName()) == pcDefName))
                return static_cast<T*>(pChild);
            if (T* pFound = Find<T>(pChild, pcDefName))
                return pFound;
        }
        return nullptr;
    }

    OvTestImageApplication m_App;
    std::filesystem::path m_Folder;
    std::vector<OvNodeBase*> m_Images;
    std::vector<OvNodeBase*> m_Held;
    std::vector<OvSgNode*> m_Roots;
    int m_iImage = 0;
    static inline int s_iFolder = 0;
};

// Links naming the shapes, the count being the number of names.
inline OvPackMdlLinks Links(std::vector<std::string> names)
{
    OvPackMdlLinks links;
    links.m_Names = std::move(names);
    return links;
}

// The end-to-end image: a material "FxSmoke", then the system "FxSystem" with
// its volume emitter (an animated, looping "rate"), a shape of 200 unit-sized
// particles living 2 to 3 seconds whose colour ramp runs orange and whose
// opacity fades, a drag field and a radial field.
inline void WriteFxSystem(OvImageWriter& rWriter)
{
    OvPackMaterial material;
    material.m_Name = "FxSmoke";
    const int32_t iMaterial = int32_t(OvPackAddMaterial(rWriter, material));

    OvPackMdlSystem system;
    system.m_Name = "FxSystem";
    OvPackMdlSystem::Emitter emitter;
    emitter.m_Name = "FxEmitter";
    emitter.m_Record.m_uiKind = 4;
    emitter.m_Record.m_uiVolumeShape = 1;
    emitter.m_Record.m_fRate = 50.0f;
    emitter.m_Record.m_uiFlags = 1;
    emitter.m_Links = Links({"FxShape"});
    OvPackMdlRate rate;
    rate.m_KeyValues = {0.0f, 10.0f, 20.0f};
    rate.m_KeyTimes = {0.0f, 1.0f, 2.0f};
    rate.m_fLength = 2.0f;
    emitter.m_Rate = rate;
    system.m_Emitters.push_back(emitter);

    OvPackMdlSystem::Shape shape;
    shape.m_Name = "FxShape";
    shape.m_Record.m_uiMaxParticles = 200;
    shape.m_Record.m_iMaterialIndex = iMaterial;
    shape.m_Record.m_fWidth = shape.m_Record.m_fHeight = 1.0f;
    shape.m_Record.m_fLifetimeMin = 2.0f;
    shape.m_Record.m_fLifetimeMax = 3.0f;
    OvPackMdlRamp colour;
    colour.m_Keys = {{0x00FF8000u, 0.0f}, {0x00FF4000u, 1.0f}};
    OvPackMdlRamp opacity;
    opacity.m_Keys = {{255u, 0.0f}, {0u, 1.0f}};
    shape.m_Extras.m_aRamps[OV_MDL_RAMP_COLOUR] = colour;
    shape.m_Extras.m_aRamps[OV_MDL_RAMP_OPACITY] = opacity;
    system.m_Shapes.push_back(shape);

    OvPackMdlSystem::Field drag;
    drag.m_Name = "FxDrag";
    drag.m_Record.m_uiKind = 3;
    drag.m_Record.m_fMagnitude = 0.5f;
    drag.m_Links = Links({"FxShape"});
    OvPackMdlSystem::Field radial;
    radial.m_Name = "FxRadial";
    radial.m_Record.m_uiKind = 4;
    radial.m_Record.m_fMagnitude = 2.0f;
    radial.m_Record.m_fAttenuation = 1.0f;
    radial.m_Record.m_uiFieldFlags = 1;
    radial.m_Links = Links({"FxShape"});
    system.m_Fields = {drag, radial};
    OvPackAddMdlSystem(rWriter, system);
}

// The names a definition made in code links to.
inline OvMdlParticleNames Names(std::vector<std::string> names, int iCount = -1)
{
    OvMdlParticleNames result;
    result.m_uiCount = iCount < 0 ? uint32_t(names.size()) : uint32_t(iCount);
    result.m_Names = std::move(names);
    return result;
}
}  // namespace mdltest
