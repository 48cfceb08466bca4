#pragma once
// OvXmlDocument: an XML file in memory: its file name and the attribute tree of its
// elements. Settings, profiles, saves, projects and tables are read and written
// through it.
//
// Ownership: the document owns the root's subtree; its owner owns the document.
// Load and Clear change it in place. Load never opens or closes the file it is
// given; Save without a file asks the application's file manager to replace the
// named file as a whole, so a failed save leaves the previous file intact.
// Thread: the main thread (the XML writer shares one indentation text).
// Errors: Load and Save answer 0; the parser's last message and its line stay in
// the document.
#include <cstdint>

#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvString.h"
#include "core/OvXmlHandler.h"

class OvFile;

class OvXmlDocument
{
public:
    OvXmlDocument();
    ~OvXmlDocument();
    OvXmlDocument(const OvXmlDocument&) = delete;
    OvXmlDocument& operator=(const OvXmlDocument&) = delete;

    // Reads the whole file and adds its elements to the root (call Clear first to
    // reuse a document). Answers 1 when the file was read and parsed; 0 for no file,
    // an empty file or a failed parse, which keeps what was built before the failure.
    // The file name becomes the file's own name whenever the file had something to read.
    int Load(OvFile* pFile);

    // Writes the declaration, the date comment, the tree (when the root has a name)
    // and the end comment. With a file, writes to it and leaves it open. Without one,
    // replaces the file named by the file name through the application. Answers 1
    // only when every write succeeded; 0 when there was nothing to write to, a write
    // failed, or the tree is nested deeper than the writer allows.
    int Save(OvFile* pFile = nullptr);

    // The date the "Saved On" comment carries in place of the clock's, whose date
    // is all zeros so that generated files repeat. A file a person reads to see
    // when it was written (the settings) sets the real one.
    void SetSavedOn(const OvDateTime& date)
    {
        m_SavedOn = date;
        m_bHasSavedOn = true;
    }

    // Destroys the root's children and empties its name; its text and the file name stay.
    void Clear();

    OvAttribute& GetRoot() { return m_Root; }
    const OvAttribute& GetRoot() const { return m_Root; }
    const OvString& GetFileName() const { return m_FileName; }
    void SetFileName(const char* pcName) { m_FileName = pcName; }

    // The parser's last message ("" when none) and its line, from the last Load.
    const char* GetErrorText() const { return m_acError; }
    int32_t GetErrorLine() const { return m_iErrorLine; }

private:
    int WriteContents(OvFile* pFile);
    static int WriteContentsTo(OvFile* pFile, void* pDocument);

    OvString m_FileName;
    OvAttribute m_Root;
    char m_acError[OvXmlHandler::ERROR_TEXT_SIZE];
    int32_t m_iErrorLine = 0;
    OvDateTime m_SavedOn{};
    bool m_bHasSavedOn = false;
};
