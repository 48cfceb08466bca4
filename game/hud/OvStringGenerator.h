#pragma once
// OvStringGenerator: a text source a UI text element draws from instead of a
// string of its package (SceneManager::SetTextObjectGenerator). It holds up to
// 1023 characters and a NUL; longer texts are cut when stored. Screens keep one
// per live text (subtitles, names, numbers).
//
// Ownership: owned by the screen that attaches it; the text object only points
// at it, so the screen detaches it or outlives the scene. Thread: main thread.
// Errors: none; a null text becomes a single space.
#include <cstdint>

#include "ui/CTextObject.h"

class OvStringGenerator : public CStringGenerator
{
public:
    static constexpr uint32_t TEXT_CAPACITY = 1024;   // bytes, NUL included

    OvStringGenerator() = default;
    ~OvStringGenerator() override = default;

    // Copies the text and its NUL into a destination of UI_TEXT_BUFFER_UNITS bytes.
    void Generate(char* pcBuffer) override;
    // Stores the first 1023 characters of the text; null stores " ".
    virtual void SetText(const char* pcText);
    // The buffer for direct writers, with its capacity (bytes, NUL included)
    // through puiCapacity when given.
    virtual char* GetText(uint32_t* puiCapacity = nullptr)
    {
        if (puiCapacity)
            *puiCapacity = TEXT_CAPACITY;
        return m_acText;
    }

private:
    char m_acText[TEXT_CAPACITY] = {};
};
