#pragma once
// OvFileHandle: a folder being read entry by entry. The file manager's OpenDirectory
// makes one positioned on the first entry, ReadNextEntry moves it on and closes the
// platform stream at the end of the folder, CloseDirectory closes it early.
//
// Owns its platform folder stream. It can be moved but not copied, so no two handles
// share one stream; a handle destroyed while its stream is still open closes it, so
// a caller that stops reading early leaks nothing.
// Thread: one thread at a time. Errors: none; a handle without a stream is closed.
#include <dirent.h>

#include "runtime/OvFileHandleBase.h"

class OvFileHandle : public OvFileHandleBase
{
public:
    OvFileHandle() = default;
    OvFileHandle(const OvFileHandle&) = delete;
    OvFileHandle& operator=(const OvFileHandle&) = delete;
    OvFileHandle(OvFileHandle&& other) noexcept;
    OvFileHandle& operator=(OvFileHandle&& other) noexcept;
    ~OvFileHandle() override;

    // True while the folder stream is open.
    bool IsOpen() const { return m_pDir != nullptr; }

    // Closes the stream if it is open.
    void Close();

    DIR* m_pDir = nullptr;   // the platform folder stream, null when closed
};
