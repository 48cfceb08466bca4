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

#include "core/OvClassId.h"

class OV_RTTI;
class OvAttribute;
class OvDefNode;
class OvDummyBaseClass;
class OvFile;
class OvManagerBase;
class OvNodeBase;
class OvSgNode;
class OvSgTransformNode;
class OvVector3;

// The clock's date: eight 32-bit words in this order. On this platform every word
// is 0, so saved files and time stamps repeat from run to run.
struct OvDateTime
{
    float m_fSubSecond;
    int32_t m_iSecond;
    int32_t m_iMinute;
    int32_t m_iHour;
    int32_t m_iMonth;
    int32_t m_iYear;
    int32_t m_iUnused;
    int32_t m_iDay;
};
static_assert(sizeof(OvDateTime) == 32);

// Run states of the application.
inline constexpr int32_t OV_RUN_STATE_RUNNING = 0;
inline constexpr int32_t OV_RUN_STATE_STOPPED = 1;   // constructed, not started, or asked to quit
inline constexpr int32_t OV_RUN_STATE_STOP2 = 2;
inline constexpr int32_t OV_RUN_STATE_GO_IDLE = 3;
inline constexpr int32_t OV_RUN_STATE_ALTERNATE = 4;
inline constexpr int32_t OV_RUN_STATE_NO_FRAME = 5;
inline constexpr int32_t OV_RUN_STATE_SHUT_DOWN = 6;
inline constexpr int32_t OV_RUN_STATE_IDLE = 7;

// Writes the contents of a file opened for it (see ReplaceTextFile); 1 when every write succeeded.
using OvFileWriter = int (*)(OvFile* pFile, void* pUser);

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

    // The first definition of that name a manager holds (each manager of the
    // application's list in turn, or of the class records when there is no list;
    // names compared without regard to case), with one reference for the caller,
    // or null.
    virtual OvDefNode* FindDefNode(const char* pcName);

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

    // The first manager whose class list holds a record with that class id, or null.
    virtual OvManagerBase* FindManagerOfClassId(OvClassId cClassId) { return nullptr; }

    // The head of the manager list (open order), linked through each manager's
    // m_pNextManager; null without managers.
    virtual OvManagerBase* GetFirstManager() const { return nullptr; }
    // Appends a manager to the update list (its Update runs first in every frame),
    // taking a reference on it. Managers join from their Open.
    virtual void JoinUpdateList(OvManagerBase* pManager) {}

    // Links a node in front of the children of the scene graph manager's third root.
    virtual void AttachToSceneRoot(OvSgNode* pNode) {}

    // Records the definition the editor chose (a definition's command message id 4).
    virtual void SetChosenDefNode(OvDefNode* pDef) {}

    // The clock's published values of the previous tick (all 0 without a clock).
    virtual float GetFrameTime() const { return 0.0f; }          // seconds, scaled
    virtual uint32_t GetSeconds() const { return 0; }            // whole seconds since start
    virtual float GetSecondFraction() const { return 0.0f; }     // 0..1 within the second
    virtual OvDateTime GetDateTime() const { return OvDateTime{}; }

    // The thread manager's registry of definitions whose attribute tracks advance
    // every frame. Without a thread manager nothing is registered.
    virtual void RegisterDefNode(OvDefNode* pDef) {}
    virtual void UnregisterDefNode(OvDefNode* pDef) {}

    // The window manager's DirtyTransformList: transform nodes whose world matrix must
    // be recomputed after the update traversal. The frame driver walks and empties it.
    virtual void AppendDirtyTransform(OvSgNode* pNode) {}

    // The clock's frame counter: frames ticked since start (0 without a clock).
    virtual uint32_t GetFrameCount() const { return 0; }
    // The camera manager's active camera, which transform nodes face, measure
    // levels of detail from and test views against; null without one. No reference.
    virtual OvSgTransformNode* GetActiveCamera() { return nullptr; }
    // The debug overlay's text at a world position, projected with the active
    // camera; nothing without an overlay. Colour word 0xAARRGGBB.
    virtual void DrawWorldText(uint32_t uiColour, const OvVector3& position, const char* pcText, float fScale) {}

    // The file manager's opens; null without a file manager or when the file cannot
    // be opened. The caller owns the file and closes it by destroying it. Any thread.
    // OpenFile: a file to read, from the packs first, then the disk (bForceDisk
    // allows the disk whatever the application's flags say).
    virtual OvFile* OpenFile(const char* pcName, int bForceDisk) { return nullptr; }
    // OpenFile wrapped in a text file with CR LF line ends.
    virtual OvFile* OpenText(const char* pcName, int bForceDisk) { return nullptr; }
    // A disk file opened to write, wrapped in a text file with CR LF line ends.
    virtual OvFile* OpenTextForWrite(const char* pcName) { return nullptr; }
    // Replaces a whole file so that a crash or a full disk never loses the previous
    // version: opens a text file with CR LF line ends on a temporary file beside
    // pcName and calls pfnWrite (file, pUser). When it answers 1 and every byte
    // reached the disk (flushed and closed without error), renames the temporary
    // file over pcName and answers 1; otherwise removes the temporary file, leaves
    // pcName as it was and answers 0. The file is destroyed before this returns;
    // pfnWrite must not keep it. 0 without a file manager.
    virtual int ReplaceTextFile(const char* pcName, OvFileWriter pfnWrite, void* pUser) { return 0; }
};

// The installed application, or null.
// The application's FindDefNode; without an application (tools and tests), the
// managers of the class records are asked.
OvDefNode* OvFindDefNodeByName(const char* pcName);
OvApplicationInterface* OvGetApplication();
// Installs the application (null uninstalls); returns the one installed before.
OvApplicationInterface* OvSetApplication(OvApplicationInterface* pApplication);
