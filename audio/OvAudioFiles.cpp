/*
 * Resolves sound names to files through whichever file manager is available. OvChooseAudioFile
 * strips the authored extension and probes for replacements, and OvOpenAudioFile opens the name it
 * is given as it stands.
 */
#include "audio/OvAudioFiles.h"

#include <cstring>
#include <string>

#include "runtime/OvApp.h"
#include "runtime/OvFileManager.h"

OvFileManagerBase* OvGetAudioFileManager()
{
    if (OvApp* pApp = OvGetApp())
    {
        // A cached manager of another type fails the cast, and the search falls through to the
        // singleton.
        if (auto* pFiles = dynamic_cast<OvFileManagerBase*>(pApp->GetCachedManager(OvCached_File)))
            return pFiles;
    }
    return dynamic_cast<OvFileManagerBase*>(OvFileManager::s_pInstance);
}

OvFile* OvOpenAudioFile(const char* pcName)
{
    OvFileManagerBase* pFiles = OvGetAudioFileManager();
    return pFiles ? pFiles->OpenFile(pcName, 0) : nullptr;
}

OvString OvCutAudioExtension(const char* pcName)
{
    if (!pcName)
        return OvString();
    const size_t uiLength = std::strlen(pcName);
    // The test comes before the decrement, so index 0 is visited and an empty name skips the loop.
    // "a.b/step" stops at the slash and stays whole.
    for (size_t i = uiLength; i-- > 0;)
    {
        if (pcName[i] == '/' || pcName[i] == '\\')
            break;
        if (pcName[i] == '.')
            return OvString(std::string(pcName, i).c_str());
    }
    return OvString(pcName);
}

OvAudioFileKind OvChooseAudioFile(const char* pcName, OvString& rChosen)
{
    // Cleared first, so a reused string cannot keep an earlier name when None is returned.
    rChosen = OvString();
    OvFileManagerBase* pFiles = OvGetAudioFileManager();
    if (!pFiles || !pcName)
        return OvAudioFileKind::None;
    const std::string base = OvCutAudioExtension(pcName).GetCString();
    const std::string ogg = base + ".ogg";
    if (pFiles->FileExists(ogg.c_str()))
    {
        rChosen = OvString(ogg.c_str());
        return OvAudioFileKind::Ogg;
    }
    const std::string wav = base + ".wav";
    if (pFiles->FileExists(wav.c_str()))
    {
        rChosen = OvString(wav.c_str());
        return OvAudioFileKind::Wav;
    }
    return OvAudioFileKind::None;
}
