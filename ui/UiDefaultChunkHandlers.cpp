/*
 * Connects the chunk types of a UI package to the code that keeps their contents. CheckPayload
 * hands a payload to the check for its own format; registering then files it with the scene
 * manager, the object store, the global font list or the records of CurrentUiPackage. The two list
 * helpers at the top put the newest payload first, and the font code shares them.
 */
#include "ui/UiDefaultChunkHandlers.h"

#include <algorithm>

#include "ui/KeyFrame.h"
#include "ui/ObjectManager.h"
#include "ui/SceneManager.h"
#include "ui/UiFont.h"
#include "ui/UiText.h"

void PushUiPayload(std::vector<UiPayload>& rList, const UiPayload& payload)
{
    // Front insertion is what lets a search from the start, such as FindFont, meet the latest
    // registration first.
    rList.insert(rList.begin(), payload);
}

bool UnlinkUiPayload(std::vector<UiPayload>& rList, const UiPayload& payload)
{
    // Only the first match goes, so a payload pushed twice needs two calls.
    auto it = std::find(rList.begin(), rList.end(), payload);
    if (it == rList.end())
        return false;
    rList.erase(it);
    return true;
}

bool KeyFrameLoader::CheckPayload(const UiPayload& payload, std::string& rError, uint32_t& ruiOffset)
{
    return CheckKeyFramePayload(payload, rError, ruiOffset);
}

bool SceneLoader::CheckPayload(const UiPayload& payload, std::string& rError, uint32_t& ruiOffset)
{
    return CheckScenePayload(payload, rError, ruiOffset);
}

bool ObjectLoader::CheckPayload(const UiPayload& payload, std::string& rError, uint32_t& ruiOffset)
{
    return CheckObjectPayload(payload, rError, ruiOffset);
}

void KeyFrameLoader::Register(const UiPayload& payload, uint32_t)
{
    // Assignment, not a list: a second key-frame chunk in the same package replaces the table of
    // the first.
    if (CurrentUiPackage)
        CurrentUiPackage->m_KeyFrames = UiKeyFrameTable{payload.Word(0), payload};
}

void SceneLoader::Register(const UiPayload& payload, uint32_t)
{
    SceneManager::Get().RegisterScenes(payload, CurrentUiPackage);
}

void SceneLoader::Unregister(const UiPayload& payload, uint32_t)
{
    SceneManager::Get().UnregisterScenes(payload);
}

void ObjectLoader::Register(const UiPayload& payload, uint32_t)
{
    AddObjectChunk(payload);
}

void ObjectLoader::Unregister(const UiPayload& payload, uint32_t)
{
    RemoveObjectChunk(payload);
}

bool FontLoader::CheckPayload(const UiPayload& payload, std::string& rError, uint32_t& ruiOffset)
{
    return CheckFontPayload(payload, rError, ruiOffset);
}

void FontLoader::Register(const UiPayload& payload, uint32_t)
{
    RegisterFontChunk(payload);
}

void FontLoader::Unregister(const UiPayload& payload, uint32_t)
{
    UnregisterFontChunk(payload);
}

bool TextLoader::CheckPayload(const UiPayload& payload, std::string& rError, uint32_t& ruiOffset)
{
    return CheckTextPayload(payload, rError, ruiOffset);
}

void TextLoader::Register(const UiPayload& payload, uint32_t)
{
    if (CurrentUiPackage)
        PushUiPayload(CurrentUiPackage->m_TextList, payload);
}

void TextLoader::Unregister(const UiPayload& payload, uint32_t)
{
    // The package that was current at Register must be current again, since only its own list is
    // searched.
    if (CurrentUiPackage)
        UnlinkUiPayload(CurrentUiPackage->m_TextList, payload);
}
