/*
 * Supplies the platform side of the file manager: the class record with the factory that builds
 * the singleton, the preferences folder worked out from the environment, folder removal, and the
 * release of objects kept in a registry. The record is handed the address of s_pInstance, and Get
 * narrows that slot to this class with a checked cast.
 */
#include "runtime/OvFileManager.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "core/OV_RTTI.h"

OvNodeBase* OvFileManager::s_pInstance = nullptr;

namespace
{
OvDummyBaseClass* NewFileManager()
{
    return new OvFileManager;
}

// The folder without trailing '/' (a lone "/" stays).
OvString WithoutTrailingSlashes(const char* pcFolder)
{
    size_t uiLength = std::strlen(pcFolder);
    // Stopping at length 1 keeps a lone "/"; "/home/a//" shrinks from 9 characters to 7, and an
    // empty text passes through unchanged.
    while (uiLength > 1 && pcFolder[uiLength - 1] == '/')
        --uiLength;
    return OvString(pcFolder, uint32_t(uiLength));
}
}  // namespace

OV_RTTI OvFileManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvFileManager", &OvFileManagerBase::s_Rtti,
                              OvMakeClassId("OFIM"), 0, 400, &OvFileManager::s_pInstance, &NewFileManager);

OvFileManager* OvFileManager::Get()
{
    return dynamic_cast<OvFileManager*>(s_pInstance);
}

OvFileManager::OvFileManager()
{
    SetName("OvFileManager");
    GrowArrayInit(&m_FirstRegistry);
    GrowArrayInit(&m_SecondRegistry);
}

OvFileManager::~OvFileManager()
{
    // The base destructor makes the same call, but runs only after this class's registries are
    // gone, so the thread has to stop here first.
    StopLoaderThread();
    GrowArrayEmpty(&m_FirstRegistry);
    GrowArrayFree(&m_SecondRegistry);
}

void OvFileManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    OvFileManagerBase::DeclareAttributes(pRoot, pMenu);
    s_Rtti.m_pcIcon = "Icons/OvFileNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvFileNode.bmp";
    s_Rtti.m_iClassFlagB = 0;
    s_Rtti.m_pcCategory = "Core";
}

void OvFileManager::ReleaseRegistered(OvDummyBaseClass* pObject)
{
    if (!pObject)
        return;
    for (uint32_t i = 0; i < m_SecondRegistry.GetCount(); ++i)
    {
        if (m_SecondRegistry.Get(i) == static_cast<OvOwnedObject*>(pObject))
        {
            m_SecondRegistry.RemoveAt(i);
            break;
        }
    }
    OvDestroyAndNull(pObject);
}

OvString OvFileManager::GetPreferencesFolder()
{
    const char* pcConfig = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty value is passed over and HOME is tried instead.
    if (pcConfig && pcConfig[0] == '/')
        return WithoutTrailingSlashes(pcConfig);
    const char* pcHome = std::getenv("HOME");
    if (pcHome && pcHome[0])
    {
        OvString folder = WithoutTrailingSlashes(pcHome);
        // Appending to a home of "/" would give "//.config", so that case is set outright.
        if (!folder.IsEqualCString("/"))
            folder.AppendCString("/.config");
        else
            folder = "/.config";
        return folder;
    }
    return OvString();
}

bool OvFileManager::RemoveDirectory(const char* pcPath)
{
    return pcPath && rmdir(pcPath) == 0;
}
