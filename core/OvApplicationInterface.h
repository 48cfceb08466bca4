#pragma once
// OvApplicationInterface: what the core reaches of the application object, and
// the one global pointer through which it reaches it.
//
// The application object (runtime/) implements this interface and installs
// itself with OvSetApplication at construction; tests install a test
// application. Core code must test OvGetApplication() for null: without an
// application nothing is deferred, found or reported.
// Ownership: the pointer does not own the application. Lifetime: the application
// outlives every node. Thread: main thread, except where an operation says so.
// Errors: as each operation says; none throws.
#include <cstdint>

class OV_RTTI;
class OvAttribute;
class OvDummyBaseClass;
class OvNodeBase;

// Run states of the application.
inline constexpr int32_t OV_RUN_STATE_RUNNING = 0;
inline constexpr int32_t OV_RUN_STATE_STOPPED = 1;   // constructed, not started, or asked to quit
inline constexpr int32_t OV_RUN_STATE_STOP2 = 2;
inline constexpr int32_t OV_RUN_STATE_GO_IDLE = 3;
inline constexpr int32_t OV_RUN_STATE_ALTERNATE = 4;
inline constexpr int32_t OV_RUN_STATE_NO_FRAME = 5;
inline constexpr int32_t OV_RUN_STATE_SHUT_DOWN = 6;
inline constexpr int32_t OV_RUN_STATE_IDLE = 7;

// Size of the path buffers of the project-path operations (511 characters and the terminator).
inline constexpr int OV_PROJECT_PATH_SIZE = 512;

class OvApplicationInterface
{
public:
    virtual ~OvApplicationInterface() = default;

    // The run state (OV_RUN_STATE_...).
    virtual int32_t GetRunState() const = 0;

    // Queues a node whose last reference went in the deferred-deletion list; it is
    // destroyed at the end of the next frame.
    virtual void DeferDelete(OvNodeBase* pNode) = 0;

    // The node of that name over all managers, holding one reference for the
    // caller, or null.
    virtual OvNodeBase* FindNodeByName(const char* pcName) { return nullptr; }

    // The editor's selected node (no reference held).
    virtual OvNodeBase* GetSelectedNode() = 0;
    virtual void SetSelectedNode(OvNodeBase* pNode) = 0;

    // Calls the node's OnAttributesChanged (0).
    virtual void NotifyAttributesChanged(OvNodeBase* pNode);

    // Project paths: pcOut holds OV_PROJECT_PATH_SIZE bytes. A path of 512
    // characters or more fails (0). With no project open the path is copied
    // unchanged and the answer is 1.
    virtual int MakeProjectRelativePath(const char* pcPath, char* pcOut);
    virtual int ResolveProjectPath(const char* pcPath, char* pcOut);

    // Called by a class record after it wrote its section into a tree, and after
    // it read its sections back into an object. Empty by default.
    virtual void OnClassAttributesWritten(const OV_RTTI* pRecord, OvDummyBaseClass* pObject, OvAttribute* pTree,
                                          int bStateOnly) {}
    virtual void OnClassAttributesRead(const OV_RTTI* pRecord, OvDummyBaseClass* pObject, OvAttribute* pTree) {}

    // The debug overlay: non-zero while debug mode is on (0 without an overlay),
    // and the overlay's forgetting of a node that goes away.
    virtual int IsDebugMode() { return 0; }
    virtual void ForgetNode(OvNodeBase* pNode) {}

    // The file manager's release of the image block a FromFile node was made
    // from; 0 when there is no file manager.
    virtual int FreeImage(OvNodeBase* pNode) { return 0; }
};

// The installed application, or null.
OvApplicationInterface* OvGetApplication();
// Installs the application (null uninstalls); returns the one installed before.
OvApplicationInterface* OvSetApplication(OvApplicationInterface* pApplication);
