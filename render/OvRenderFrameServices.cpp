/*
 * Holds the slot for the installed frame services, which is null until something is installed, and
 * the base methods that turn the frame indices into banks and reach the current window's newest
 * pass.
 */
#include "render/OvRenderFrameServices.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/OvFrameBufferIndex.h"
#include "core/OvNodeBase.h"
#include "render/OvRenderBackEnd.h"
#include "render/OvWindowDisplayLists.h"

namespace
{
OvRenderFrameServices* s_pServices = nullptr;
}  // namespace

OvRenderFrameServices* OvGetRenderFrameServices()
{
    return s_pServices;
}

void OvSetRenderFrameServices(OvRenderFrameServices* pServices)
{
    s_pServices = pServices;
}

uint32_t OvRenderFrameServices::GetUpdateBank() const
{
    // The low bit picks the bank, so an index of 3 gives bank 1. The acquire load makes writes
    // done before a matching release store visible here.
    return FrameBufferIndex.load(std::memory_order_acquire) & 1u;
}

uint32_t OvRenderFrameServices::GetRenderBank() const
{
    return OtherFrameBufferIndex.load(std::memory_order_acquire) & 1u;
}

WindowRenderPass* OvRenderFrameServices::GetCurrentPass() const
{
    OvWindowDisplayLists* pWindow = GetCurrentWindow();
    return pWindow ? pWindow->GetNewestPass() : nullptr;
}

void OvRenderFrameServices::Present()
{
    OvGetRenderBackEnd()->ResetBoundTextures();
}

void OvRenderFrameServices::ForwardFrameHook()
{
    if (m_pFrameHook)
        m_pFrameHook->OnFrameHook();
}
