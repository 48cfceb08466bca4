/*
 * Caches shader objects by key and keeps the definition tables that describe them. A lookup picks
 * a bucket from the definition index and list bit, searches it by key word 0 and then compares
 * whole keys; a miss creates, loads and files a new shader. The tables must be built, by Init or
 * directly, before definitions can be added or read, and again after Clear, which drops the
 * effective ones.
 */
#include "render/gl/OvShaderManagerBase.h"

#include <cstdio>

#include "render/gl/OvShader.h"

OvShaderManagerBase::~OvShaderManagerBase()
{
    DeleteEffectiveTables();
    DeleteRegisteredTables();
    for (ShaderCacheBucket& rBucket : m_aBuckets)
    {
        // The shaders themselves go only with Clear.
        for (ShaderCacheNode* pNode : rBucket.m_Sorted)
            delete pNode;
        rBucket.m_Sorted.clear();
        while (ShaderCacheNode* pNode = rBucket.m_pFree)
        {
            rBucket.m_pFree = pNode->m_pNext;
            delete pNode;
        }
        // The in-use list links the same nodes as m_Sorted, which are already deleted here, so it
        // is reset without being walked.
        rBucket.m_pInUse = nullptr;
    }
}

int OvShaderManagerBase::Init()
{
    m_uiSerial = 0;
    m_uiSpare = 0;
    BuildShaderDefinitionTables();
    return 1;
}

void OvShaderManagerBase::DeleteEffectiveTables()
{
    for (ShaderDefinitionTable*& rpTable : m_EffectiveTables)
    {
        delete rpTable;
        rpTable = nullptr;
    }
    m_EffectiveTables.clear();
    m_EffectiveTables.shrink_to_fit();
}

void OvShaderManagerBase::DeleteRegisteredTables()
{
    for (ShaderDefinitionTable*& rpTable : m_RegisteredTables)
    {
        delete rpTable;
        rpTable = nullptr;
    }
    m_RegisteredTables.clear();
    m_RegisteredTables.shrink_to_fit();
}

void OvShaderManagerBase::Clear()
{
    for (ShaderCacheBucket& rBucket : m_aBuckets)
    {
        for (ShaderCacheNode* pNode : rBucket.m_Sorted)
        {
            // Nodes move to the free list first, so that the one loop below deletes nodes and
            // shaders together.
            pNode->m_pPrev = nullptr;
            pNode->m_pNext = rBucket.m_pFree;
            rBucket.m_pFree = pNode;
        }
        rBucket.m_Sorted.clear();
        rBucket.m_Sorted.shrink_to_fit();
        rBucket.m_pInUse = nullptr;
        while (ShaderCacheNode* pNode = rBucket.m_pFree)
        {
            // The link has to be read before the node that holds it is deleted.
            rBucket.m_pFree = pNode->m_pNext;
            delete pNode->m_pShader;
            delete pNode;
        }
    }
    DeleteEffectiveTables();
}

int32_t OvShaderManagerBase::AddDefinition(uint32_t uiListBit, uint32_t uiLevel, const ShaderDefinitionEntry& entry)
{
    ShaderDefinitionTable* pRegistered = GetRegisteredTable(uiLevel);
    ShaderDefinitionTable* pEffective = GetEffectiveTable(uiLevel);
    // Both tables are checked before either is changed, so a refusal leaves the two lists in step.
    if (!pRegistered || !pEffective)
    {
        std::fprintf(stderr, "AddDefinition: no definition table of level %u\n", uiLevel);
        return -1;
    }
    pRegistered->GetList(uiListBit).push_back(entry);
    std::vector<ShaderDefinitionEntry>& rList = pEffective->GetList(uiListBit);
    rList.push_back(entry);
    // The index counts the built-in entries too: with 10 entries in the list before the call, the
    // answer is 10.
    return int32_t(rList.size() - 1);
}

void OvShaderManagerBase::BuildShaderDefinitionTables()
{
    // Existing registered tables are kept, because the effective copies of added definitions are
    // about to be deleted.
    if (m_RegisteredTables.empty())
        for (uint32_t i = 0; i < OV_SHADER_LEVELS; ++i)
            m_RegisteredTables.push_back(new ShaderDefinitionTable);
    // A second build replaces the tables rather than stacking a second set behind them.
    DeleteEffectiveTables();
    for (uint32_t i = 0; i < OV_SHADER_LEVELS; ++i)
        m_EffectiveTables.push_back(new ShaderDefinitionTable);
    for (uint32_t uiLevel = 1; uiLevel < OV_SHADER_LEVELS; ++uiLevel)
    {
        ShaderDefinitionTable& rTable = *m_EffectiveTables[uiLevel];
        OvAppendCoreDefinitions(rTable);
        const std::vector<ShaderDefinitionEntry>& rCore = m_RegisteredTables[uiLevel]->m_Core;
        // Registered entries follow the built-in ones in the order they were added, so an index
        // answered by AddDefinition still fits after a rebuild as long as the number of built-in
        // entries is the same.
        rTable.m_Core.insert(rTable.m_Core.end(), rCore.begin(), rCore.end());
    }
    for (uint32_t uiLevel = 1; uiLevel < OV_SHADER_LEVELS; ++uiLevel)
    {
        ShaderDefinitionTable& rTable = *m_EffectiveTables[uiLevel];
        OvAppendCustomDefinitions(rTable, uiLevel);
        const std::vector<ShaderDefinitionEntry>& rCustom = m_RegisteredTables[uiLevel]->m_Custom;
        rTable.m_Custom.insert(rTable.m_Custom.end(), rCustom.begin(), rCustom.end());
    }
}

ShaderDefinitionTable* OvShaderManagerBase::GetEffectiveTable(uint32_t uiLevel) const
{
    return uiLevel < m_EffectiveTables.size() ? m_EffectiveTables[uiLevel] : nullptr;
}

ShaderDefinitionTable* OvShaderManagerBase::GetRegisteredTable(uint32_t uiLevel) const
{
    return uiLevel < m_RegisteredTables.size() ? m_RegisteredTables[uiLevel] : nullptr;
}

const ShaderDefinitionEntry* OvShaderManagerBase::GetDefinition(uint32_t uiLevel, const OvShaderKey& key) const
{
    const ShaderDefinitionTable* pTable = GetEffectiveTable(uiLevel);
    if (!pTable)
        return nullptr;
    const std::vector<ShaderDefinitionEntry>& rList = pTable->GetList(key.GetListBit());
    const uint32_t uiIndex = key.GetDefinitionIndex();
    // The answer points into the list, so it holds only until the list grows or the tables are
    // rebuilt.
    return uiIndex < rList.size() ? &rList[uiIndex] : nullptr;
}

uint32_t OvShaderManagerBase::GetShaderCount() const
{
    uint32_t uiCount = 0;
    for (const ShaderCacheBucket& rBucket : m_aBuckets)
        uiCount += uint32_t(rBucket.m_Sorted.size());
    return uiCount;
}

size_t OvShaderManagerBase::LowerBound(const ShaderCacheBucket& bucket, uint32_t uiKey0)
{
    // First position whose key word 0 is at or below the searched one (descending order).
    size_t uiLow = 0;
    size_t uiHigh = bucket.m_Sorted.size();
    while (uiLow < uiHigh)
    {
        const size_t uiMid = (uiLow + uiHigh) / 2;
        // Only a strictly greater word moves the search on, so it stops at the first of several
        // equal words. For the words 9, 7, 7, 3 a search for 7 gives position 1, and a search for
        // 5 gives 3, the place to insert it.
        if (bucket.m_Sorted[uiMid]->m_uiKey0 > uiKey0)
            uiLow = uiMid + 1;
        else
            uiHigh = uiMid;
    }
    return uiLow;
}

OvShader* OvShaderManagerBase::FindOrCreateShader(void* pDrawContext, const OvShaderKey& key, void* pUserData)
{
    // Index 24 with the list bit set gives bucket 49, the last one. The key's six index bits can
    // hold up to 63, which would run past the array.
    if (key.GetDefinitionIndex() > OV_SHADER_MAX_DEFINITION_INDEX)
        return nullptr;
    ShaderCacheBucket& rBucket = m_aBuckets[BucketOf(key)];
    const uint32_t uiKey0 = key.m_auiWords[0];
    // Keys can share word 0 and differ in the other seven, so the whole run of equal words is
    // scanned with a full comparison.
    for (size_t p = LowerBound(rBucket, uiKey0); p < rBucket.m_Sorted.size() && rBucket.m_Sorted[p]->m_uiKey0 == uiKey0;
         ++p)
    {
        OvShader* pShader = rBucket.m_Sorted[p]->m_pShader;
        if (pShader && pShader->m_Key == key)
            return pShader;
    }

    auto* pShader = new OvShader;
    pShader->m_Key = key;
    pShader->m_uiSerial = m_uiSerial;
    // A shader whose load answers 0 is cached all the same with m_uiLoaded at 0, so later lookups
    // find it and do not load again.
    if (pShader->Load(pDrawContext, pUserData, 0) != 0)
        pShader->m_uiLoaded = 1;
    // Key and serial number are written again after the load, so the cached shader answers to the
    // searched key whatever Load did to them.
    pShader->m_Key = key;
    pShader->m_uiSerial = m_uiSerial;
    ++m_uiSerial;

    ShaderCacheNode* pNode = rBucket.m_pFree;
    if (pNode)
        rBucket.m_pFree = pNode->m_pNext;
    else
        pNode = new ShaderCacheNode;
    pNode->m_pShader = pShader;
    pNode->m_uiKey0 = uiKey0;
    pNode->m_pPrev = nullptr;
    pNode->m_pNext = rBucket.m_pInUse;
    if (rBucket.m_pInUse)
        rBucket.m_pInUse->m_pPrev = pNode;
    rBucket.m_pInUse = pNode;

    // The first position among equal words puts the new shader ahead of the older ones and keeps
    // the descending order that LowerBound relies on.
    const size_t p = LowerBound(rBucket, uiKey0);
    rBucket.m_Sorted.insert(rBucket.m_Sorted.begin() + std::ptrdiff_t(p), pNode);
    return pShader;
}
