/*
 * Moves an attribute tree between memory and an XML file. Load reads the file into a C heap buffer
 * and lets ParseXml drive a handler that adds the elements under the root, then keeps the
 * handler's message. Both ways of saving end in WriteContents, called directly for a given file or
 * through the application's replace callback. The two directions share the file name: what Load
 * records is where a later Save without a file writes.
 */
#include "core/OvXmlDocument.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/OvApplicationInterface.h"
#include "core/OvFile.h"
#include "core/OvXmlFileHandler.h"
#include "core/OvXmlParser.h"

OvXmlDocument::OvXmlDocument() : m_FileName("")
{
    m_acError[0] = 0;
}

OvXmlDocument::~OvXmlDocument() = default;

int OvXmlDocument::Load(OvFile* pFile)
{
    // Reset before the early returns, so a null or empty file leaves no earlier name for Save to
    // write to.
    m_FileName = "";
    m_acError[0] = 0;
    m_iErrorLine = 0;
    if (!pFile)
        return 0;
    const int32_t iSize = int32_t(pFile->GetSize());
    if (iSize <= 0)
        return 0;

    // Both areas come straight from the C heap, as every other allocation does.
    const size_t uiSize = size_t(iSize);
    const size_t uiScratchSize = OvXmlScratchSize(uiSize);
    char* pInput = static_cast<char*>(std::malloc(uiSize));
    char* pScratch = static_cast<char*>(std::malloc(uiScratchSize));
    int iResult = 0;
    if (pInput && pScratch)
    {
        // A short read leaves blanks, which the parser skips.
        std::memset(pInput, ' ', uiSize);
        pFile->Read(uint32_t(uiSize), pInput);
        OvXmlFileHandler handler(this);
        iResult = ParseXml(pInput, uiSize, &handler, pScratch, uiScratchSize, nullptr);
        // The handler ends with this block, so its message must be copied out here.
        std::snprintf(m_acError, sizeof(m_acError), "%s", handler.GetError());
        m_iErrorLine = handler.GetErrorLine();
    }
    else
    {
        std::snprintf(m_acError, sizeof(m_acError), "Out of memory for %d bytes.", iSize);
    }
    std::free(pInput);
    std::free(pScratch);
    m_FileName = pFile->GetName();
    return iResult;
}

int OvXmlDocument::Save(OvFile* pFile)
{
    if (pFile)
        return WriteContents(pFile);
    if (m_FileName.IsEmpty())
        return 0;
    OvApplicationInterface* pApplication = OvGetApplication();
    if (!pApplication)
        return 0;
    // The document travels as the callback's untyped argument; WriteContentsTo casts it back.
    return pApplication->ReplaceTextFile(m_FileName.GetCString(), &OvXmlDocument::WriteContentsTo, this) ? 1 : 0;
}

int OvXmlDocument::WriteContentsTo(OvFile* pFile, void* pDocument)
{
    return pFile && pDocument ? static_cast<OvXmlDocument*>(pDocument)->WriteContents(pFile) : 0;
}

int OvXmlDocument::WriteContents(OvFile* pFile)
{
    OvApplicationInterface* pApplication = OvGetApplication();
    const OvDateTime date = m_bHasSavedOn ? m_SavedOn : pApplication ? pApplication->GetDateTime() : OvDateTime{};
    char acDate[128];
    // For example, 2001, 2, 3, 4, 5, 6 and 0.5 give 2001_02_03_04_05_06_0.500000.
    std::snprintf(acDate, sizeof(acDate), "%04d_%02d_%02d_%02d_%02d_%02d_%f", date.m_iYear, date.m_iMonth,
                  date.m_iDay, date.m_iHour, date.m_iMinute, date.m_iSecond, double(date.m_fSubSecond));

    if (pFile->Printf("<?xml version=\"1.0\"?>\n\n") < 0)
        return 0;
    if (pFile->Printf("<!-- Orvane Xml File Saved On :%s  -->\n\n", acDate) < 0)
        return 0;
    // A nameless root, as after Clear, skips the tree and still counts as success.
    if (!m_Root.m_Name.IsEmpty() && !OvAttribute::WriteXml(&m_Root, pFile))
        return 0;
    if (pFile->Printf("<!-- Orvane Xml file EOF -->\n\n") < 0)
        return 0;
    return 1;
}

void OvXmlDocument::Clear()
{
    m_Root.DestroyChildren();
    m_Root.m_Name.Release();
}
