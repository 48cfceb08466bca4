/*
 * Builds the process's one memory manager on demand and serves the heap calls. Get runs
 * CreateMemoryManager once; it picks an allocator from the configuration, constructs allocator and
 * manager in static storage and publishes the manager through an atomic pointer, which GetExisting
 * reads without building anything. Statistics and reports pass from the manager to its allocator
 * and come to zero or nothing without one. Allocation bypasses both and uses the C heap; of the
 * free functions, only OvRealloc asks for the manager.
 */
#include "runtime/OvMemoryManager.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

#include "runtime/MacSystemAllocator.h"
#include "runtime/OvAllocator.h"
#include "runtime/OvMemoryConfig.h"
#include "runtime/OvTlsfAllocator.h"
#include "runtime/OvTraceFile.h"

namespace
{
// Static storage that is never destroyed: the manager and its allocator outlive
// every static destructor that might still free memory through them.
template <class T>
struct OvNeverDestroyed
{
    alignas(T) unsigned char m_aStorage[sizeof(T)];

    template <class... Args>
    T* Construct(Args&&... args)
    {
        // The storage is plain bytes, so building T in it registers no cleanup at exit. Construct
        // must run at most once per object, as a second call would build over a live one.
        return new (m_aStorage) T(static_cast<Args&&>(args)...);
    }
};

OvNeverDestroyed<MacSystemAllocator> s_SystemAllocator;
OvNeverDestroyed<OvTlsfAllocator> s_TlsfAllocator;
OvNeverDestroyed<OvMemoryManager> s_Manager;

std::atomic<OvMemoryManagerBase*> s_pMemoryManager{nullptr};
std::atomic<uint32_t> s_uiCreations{0};
std::once_flag s_CreateOnce;

void CreateMemoryManager(const OvMemoryConfig& rConfig)
{
    OvAllocator* pAllocator = nullptr;
    switch (rConfig.m_uiAllocatorKind)
    {
    case OV_MEMORY_KIND_SYSTEM:
        pAllocator = s_SystemAllocator.Construct(rConfig.m_uiAllocatorFlags);
        break;
    case OV_MEMORY_KIND_NONE:
        return;
    case OV_MEMORY_KIND_TLSF:
    {
        // The pools are kept for the life of the process.
        void* pPool = std::malloc(rConfig.m_uiPoolSize ? rConfig.m_uiPoolSize : 1);
        void* pSecond = rConfig.m_uiSecondBufferSize ? std::malloc(rConfig.m_uiSecondBufferSize) : nullptr;
        OvTlsfAllocator* pTlsf = s_TlsfAllocator.Construct(rConfig.m_uiAllocatorFlags);
        pTlsf->SetPool(pPool, rConfig.m_uiPoolSize, pSecond, rConfig.m_uiSecondBufferSize);
        pTlsf->SetCheckInterval(rConfig.m_uiCheckInterval);
        pAllocator = pTlsf;
        break;
    }
    // An unknown kind leaves the allocator null: the manager is still made, and its forwarding
    // methods answer 0 or do nothing.
    default:
        break;
    }

    OvMemoryManager* pManager = s_Manager.Construct(pAllocator);
    s_uiCreations.fetch_add(1, std::memory_order_relaxed);
    // The manager has no class record of its own; its base's sets the category.
    pManager->OvManagerBase::DeclareAttributes(nullptr, nullptr);
    // Published last and with release order, so a thread whose acquire load sees the pointer also
    // sees the finished manager and allocator.
    s_pMemoryManager.store(pManager, std::memory_order_release);
}
}  // namespace

OvMemoryManagerBase::OvMemoryManagerBase()
{
    m_iPriority = -1000;
    // The static object is never released.
    AddRef();
}

OvMemoryManagerBase::~OvMemoryManagerBase() = default;

int OvMemoryManagerBase::Open()
{
    SetName("OvMemoryManager");
    return 1;
}

void OvMemoryManagerBase::Close()
{
    OvManagerBase::Close();
}

OvMemoryManagerBase* OvMemoryManagerBase::Get()
{
    if (OvMemoryManagerBase* pManager = s_pMemoryManager.load(std::memory_order_acquire))
        return pManager;
    // Threads that race here wait until the first has finished building. The lambda does not run
    // again, even when kind NONE made it leave the pointer null, so the load below can still
    // answer null.
    std::call_once(s_CreateOnce, [] { CreateMemoryManager(OV_MEMORY_CONFIG); });
    return s_pMemoryManager.load(std::memory_order_acquire);
}

OvMemoryManagerBase* OvMemoryManagerBase::GetExisting()
{
    return s_pMemoryManager.load(std::memory_order_acquire);
}

uint32_t OvMemoryManagerBase::GetCreationCount()
{
    return s_uiCreations.load(std::memory_order_relaxed);
}

void OvMemoryManagerBase::WriteReport(uint32_t uiMinSize, uint32_t uiMinSerial)
{
    OvMemoryManagerBase* pManager = GetExisting();
    if (!pManager)
        return;
    OvTraceFile file;
    pManager->Report(&file, uiMinSize, uiMinSerial);
}

uint32_t OvMemoryManager::GetNextSerial()
{
    return m_pAllocator ? m_pAllocator->GetNextSerial() : 0;
}

uint32_t OvMemoryManager::CountAllocations(uint32_t uiMinSize, uint32_t uiMinSerial)
{
    return m_pAllocator ? m_pAllocator->CountAllocations(uiMinSize, uiMinSerial) : 0;
}

void OvMemoryManager::Report(OvFile* pFile, uint32_t uiMinSize, uint32_t uiMinSerial)
{
    if (m_pAllocator && pFile)
        m_pAllocator->Report(pFile, uiMinSize, uiMinSerial);
}

void OvMemoryManager::Dump(OvFile* pFile)
{
    if (m_pAllocator && pFile)
        m_pAllocator->Dump(pFile);
}

float OvMemoryManager::GetFragmentation()
{
    return m_pAllocator ? m_pAllocator->GetFragmentation() : 0.0f;
}

int OvMemoryManager::GetStats(OvAllocatorStats& rStats)
{
    // The test reads the constant configuration, not the allocator: with kind SYSTEM chosen there,
    // rStats stays untouched and the answer is 0.
    if (OV_MEMORY_CONFIG.m_uiAllocatorKind != OV_MEMORY_KIND_TLSF || !m_pAllocator)
        return 0;
    m_pAllocator->GetStats(rStats);
    return 1;
}

void* OvMemoryManager::Alloc(uint32_t uiTag, size_t size, uint32_t uiAlign)
{
    return std::malloc(size);
}

void* OvMemoryManager::Realloc(uint32_t uiTag, void* p, size_t size, uint32_t uiAlign)
{
    return std::realloc(p, size);
}

void OvMemoryManager::Free(uint32_t uiTag, void* p)
{
    if (p)
        std::free(p);
}

void* OvMalloc(size_t size, uint32_t uiAlign)
{
    return std::malloc(size);
}

void* OvMallocBlock(size_t size)
{
    return std::malloc(size);
}

void* OvRealloc(void* p, size_t size)
{
    // Null is tested before the size, so OvRealloc(nullptr, 0) is malloc(0) and does not reach the
    // free branch.
    if (!p)
        return std::malloc(size);
    // Settled here because the result of the C library's realloc with size 0 depends on the
    // implementation.
    if (size == 0)
    {
        std::free(p);
        return nullptr;
    }
    // Without a manager (a configuration that asks for none) the C heap serves alone.
    OvMemoryManagerBase* pManager = OvMemoryManagerBase::Get();
    if (!pManager)
        return std::realloc(p, size);
    // The cast holds because CreateMemoryManager stores nothing but an OvMemoryManager in the
    // pointer.
    return static_cast<OvMemoryManager*>(pManager)->Realloc(0, p, size, 1);
}

void OvFree(void* p)
{
    if (p)
        std::free(p);
}
