#pragma once
// OvShaderManagerBase: the platform-independent half of the shader manager. It
// keeps the in-memory cache of shader objects in 50 buckets (definition index x 2
// + list bit), each sorted by key word 0 in descending order with the newest of
// equal words first, and the shader definition tables per shader model level
// 0-3: the effective tables the source builder reads, and the registered tables
// that hold only the entries added with AddDefinition, so that those survive a
// rebuild of the effective tables.
//
// Ownership: the manager owns its cache nodes, the shaders (deleted by Clear
// only), and both table arrays. Thread: main thread only; nothing is locked.
// Errors: a definition index above 24 finds no shader (null); AddDefinition with
// a level outside 0-3 or before the tables exist adds nothing and answers -1
// with a message. No other messages.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/gl/OvShaderDefinitionTable.h"
#include "render/gl/OvShaderKey.h"

class OvShader;

inline constexpr uint32_t OV_SHADER_BUCKETS = 50;
inline constexpr uint32_t OV_SHADER_MAX_DEFINITION_INDEX = 24;
inline constexpr uint32_t OV_SHADER_LEVELS = 4;

struct ShaderCacheNode
{
    OvShader* m_pShader = nullptr;
    ShaderCacheNode* m_pNext = nullptr;
    ShaderCacheNode* m_pPrev = nullptr;
    uint32_t m_uiKey0 = 0;
};

struct ShaderCacheBucket
{
    ShaderCacheNode* m_pInUse = nullptr;         // newest first, doubly linked
    ShaderCacheNode* m_pFree = nullptr;          // singly linked through m_pNext
    std::vector<ShaderCacheNode*> m_Sorted;      // key word 0 descending, newest first among equals
};

class OvShaderManagerBase
{
public:
    OvShaderManagerBase() = default;
    // Frees both table arrays and every bucket's nodes; the shaders go only with Clear.
    virtual ~OvShaderManagerBase();
    OvShaderManagerBase(const OvShaderManagerBase&) = delete;
    OvShaderManagerBase& operator=(const OvShaderManagerBase&) = delete;

    // Serial counter and spare word 0, then the tables built. Answers 1.
    virtual int Init();
    // Deletes every cached shader and cache node and the effective tables; the
    // registered tables stay.
    virtual void Clear();
    // Appends a copy of the entry to the chosen list (0 core, else custom) of the
    // registered and the effective table of the level; answers its index in the
    // effective list (the key's definition index), or -1.
    virtual int32_t AddDefinition(uint32_t uiListBit, uint32_t uiLevel, const ShaderDefinitionEntry& entry);

    // The shader of the key, made (and loaded) on a miss; null when the
    // definition index is above 24. The context and user data go to the load.
    OvShader* FindOrCreateShader(void* pDrawContext, const OvShaderKey& key, void* pUserData);
    // Creates the registered tables when missing and the effective tables (any
    // previous effective tables are deleted first), fills levels 1-3.
    void BuildShaderDefinitionTables();

    // --- Queries ----------------------------------------------------------------------------
    ShaderDefinitionTable* GetEffectiveTable(uint32_t uiLevel) const;
    ShaderDefinitionTable* GetRegisteredTable(uint32_t uiLevel) const;
    const ShaderDefinitionEntry* GetDefinition(uint32_t uiLevel, const OvShaderKey& key) const;
    const ShaderCacheBucket& GetBucket(uint32_t uiBucket) const { return m_aBuckets[uiBucket]; }
    static uint32_t BucketOf(const OvShaderKey& key) { return key.GetDefinitionIndex() * 2 + key.GetListBit(); }
    // Cached shaders of every bucket.
    uint32_t GetShaderCount() const;
    // Deletes the registered tables (the material manager's Close).
    void DeleteRegisteredTables();

    // --- Fields, in the engine's order ------------------------------------------------------
    uint32_t m_uiSerial = 0;       // the serial number of the next shader
    uint32_t m_uiSpare = 0;        // zeroed with the serial counter; not read
    ShaderCacheBucket m_aBuckets[OV_SHADER_BUCKETS];
    std::vector<ShaderDefinitionTable*> m_EffectiveTables;
    std::vector<ShaderDefinitionTable*> m_RegisteredTables;

private:
    static size_t LowerBound(const ShaderCacheBucket& bucket, uint32_t uiKey0);
    void DeleteEffectiveTables();
};
