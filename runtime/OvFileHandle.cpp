/*
 * Moves and closes folder streams, keeping one owner for each.
 */
#include "runtime/OvFileHandle.h"

#include <utility>

OvFileHandle::OvFileHandle(OvFileHandle&& other) noexcept
    : OvFileHandleBase(other), m_pDir(std::exchange(other.m_pDir, nullptr))
{
}

OvFileHandle& OvFileHandle::operator=(OvFileHandle&& other) noexcept
{
    if (this != &other)
    {
        // Closed first, since the assignment below would otherwise lose this handle's own stream
        // and leak it.
        Close();
        OvFileHandleBase::operator=(other);
        m_pDir = std::exchange(other.m_pDir, nullptr);
    }
    return *this;
}

OvFileHandle::~OvFileHandle()
{
    Close();
}

void OvFileHandle::Close()
{
    if (m_pDir)
    {
        closedir(m_pDir);
        m_pDir = nullptr;
    }
}
