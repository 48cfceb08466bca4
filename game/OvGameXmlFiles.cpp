#include "game/OvGameXmlFiles.h"

#include <cstdio>

#include "core/OvFile.h"
#include "core/OvXmlDocument.h"
#include "runtime/OvApp.h"

std::unique_ptr<OvXmlDocument> OvReadXmlFile(const char* pcPath)
{
    OvApp* pApp = OvGetApp();
    OvFile* pFile = pApp && pcPath ? pApp->OpenText(pcPath, 1) : nullptr;
    if (!pFile)
        return nullptr;
    auto pDocument = std::make_unique<OvXmlDocument>();
    const int iLoaded = pDocument->Load(pFile);
    delete pFile;
    // The parser can report a fault inside an element and still answer 1: a
    // damaged profile or save is refused whole rather than half read.
    const char* pcError = pDocument->GetErrorText();
    if (!iLoaded || (pcError && *pcError))
    {
        std::printf("Could not read %s: %s (line %d)\n", pcPath, pcError && *pcError ? pcError : "no XML document",
                    int(pDocument->GetErrorLine()));
        return nullptr;
    }
    return pDocument;
}

bool OvWriteXmlFile(const char* pcPath, OvXmlDocument& rDocument)
{
    if (!pcPath || !*pcPath)
        return false;
    // Without a file the document replaces the named file through the application.
    rDocument.SetFileName(pcPath);
    return rDocument.Save() != 0;
}
