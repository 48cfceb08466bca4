#pragma once
// The five default chunk handlers that RegisterDefaultChunkHandlers installs:
// "KFRM" (the package's key-frame table), "SCNE" (the scene manager's scenes),
// "OBJS" (the object store's entries), "FONT" (the global font list) and "TEXT"
// (the package's text list). The lists are run-time records beside the payloads,
// most recently registered first; nothing is written into a payload.
//
// Ownership: the handler map owns the handlers. Thread: main thread, inside
// LinkUiPackage and FreeUiPackage. Errors: a handler called with no current
// package does nothing.
#include "ui/UiPackage.h"

class KeyFrameLoader : public UiChunkHandler
{
public:
    bool CheckPayload(const UiPayload& payload, std::string& rError, uint32_t& ruiOffset) override;
    void Register(const UiPayload& payload, uint32_t uiParameter) override;
    void Unregister(const UiPayload& payload, uint32_t uiParameter) override {}
};

class SceneLoader : public UiChunkHandler
{
public:
    bool CheckPayload(const UiPayload& payload, std::string& rError, uint32_t& ruiOffset) override;
    void Register(const UiPayload& payload, uint32_t uiParameter) override;
    void Unregister(const UiPayload& payload, uint32_t uiParameter) override;
};

class ObjectLoader : public UiChunkHandler
{
public:
    bool CheckPayload(const UiPayload& payload, std::string& rError, uint32_t& ruiOffset) override;
    void Register(const UiPayload& payload, uint32_t uiParameter) override;
    void Unregister(const UiPayload& payload, uint32_t uiParameter) override;
};

class FontLoader : public UiChunkHandler
{
public:
    bool CheckPayload(const UiPayload& payload, std::string& rError, uint32_t& ruiOffset) override;
    void Register(const UiPayload& payload, uint32_t uiParameter) override;
    void Unregister(const UiPayload& payload, uint32_t uiParameter) override;
};

class TextLoader : public UiChunkHandler
{
public:
    bool CheckPayload(const UiPayload& payload, std::string& rError, uint32_t& ruiOffset) override;
    void Register(const UiPayload& payload, uint32_t uiParameter) override;
    void Unregister(const UiPayload& payload, uint32_t uiParameter) override;
};

// Pushes at the front; removes one payload (false when not listed).
void PushUiPayload(std::vector<UiPayload>& rList, const UiPayload& payload);
bool UnlinkUiPayload(std::vector<UiPayload>& rList, const UiPayload& payload);
