#pragma once
// OvDocumentLoadInterface: what the file manager needs of the project manager
// (".ZOV" files) and the workspace manager (".RUR" files) to load their XML
// documents by name. A load is split in two steps so that an asynchronous request
// can read on the loader thread and build on the main thread:
//
//   ReadDocument  - reads and parses the file; touches no node, no manager list
//                   and no attribute tree, so it may run on the loader thread.
//   BuildDocument - makes (or finds) the document's nodes from what ReadDocument
//                   answered; main thread for queued requests, the caller's thread
//                   for requests made at once.
//
// After every project or workspace load the file manager runs the workspace
// manager's FinishLoad (the end-of-load step), and after a workspace load the
// application's LinkManagers, on the thread that ran BuildDocument.
//
// The managers implement this interface beside OvManagerBase; the file manager
// reaches them through the application's cached project and workspace managers
// with a dynamic_cast, so a missing manager makes the load answer null.
//
// Ownership: ReadDocument hands its result to the file manager, which passes it
// on to BuildDocument (or destroys it when the request goes away first).
// Thread: as each step says.
// Errors: the managers report their own failures; the steps answer null.
#include <cstdint>
#include <memory>

class OvNodeBase;
class OvString;

// What ReadDocument read: a manager derives its own (an XML document and whatever
// it parsed from it). Destroyed on whichever thread lets it go.
class OvReadDocument
{
public:
    virtual ~OvReadDocument() = default;
};

class OvDocumentLoadInterface
{
public:
    virtual ~OvDocumentLoadInterface() = default;

    // Reads and parses the named file. Null when there is nothing to read (the
    // file is missing or broken, or the manager knows the document is open
    // already: BuildDocument is called all the same and decides). Any thread.
    virtual std::unique_ptr<OvReadDocument> ReadDocument(const OvString& name, uint32_t uiFlags) = 0;

    // Returns a counted reference to the document's node: the open document of
    // that name, else one made from pRead (which may be null); null when there is
    // none. ppFirst and ppSecond are the caller's empty node slots, iValue 0.
    virtual OvNodeBase* BuildDocument(const OvString& name, uint32_t uiFlags, std::unique_ptr<OvReadDocument> pRead,
                                      OvNodeBase** ppFirst, OvNodeBase** ppSecond, int32_t iValue) = 0;

    // The end-of-load step; the file manager calls the workspace manager's. The
    // default does nothing.
    virtual void FinishLoad() {}
};
