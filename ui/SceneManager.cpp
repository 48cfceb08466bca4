#include "ui/SceneManager.h"

#include <algorithm>

SceneManager& SceneManager::Get()
{
    static SceneManager s_Manager;
    return s_Manager;
}

void SceneManager::RegisterScenes(const UiPayload& payload, UiPackage* pPackage)
{
    m_SceneChunks.insert(m_SceneChunks.begin(), SceneChunk{payload, pPackage});
}

void SceneManager::UnregisterScenes(const UiPayload& payload)
{
    auto it = std::find_if(m_SceneChunks.begin(), m_SceneChunks.end(),
                           [&](const SceneChunk& r) { return r.m_Payload == payload; });
    if (it != m_SceneChunks.end())
        m_SceneChunks.erase(it);
}
