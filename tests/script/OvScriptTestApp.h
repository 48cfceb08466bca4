#pragma once
// OvScriptTestApp: the test application of the script tests. On top of the core
// test application it serves files from memory (m_Files, by exact name), records
// the managers that join the update list, answers a settable manager list (where
// the message channels are found), and offers a fake overlay text drawer that
// records each line drawn.
//
// Ownership: holds no node references. Thread: the test's thread. Errors: a file
// that is not in m_Files does not open.
#include <map>
#include <string>
#include <vector>

#include "core/OvMemoryFile.h"
#include "core/OvTestApplication.h"
#include "runtime/OvClockManagerBase.h"

class OvScriptTestApp : public OvTestApplication
{
public:
    OvFile* OpenFile(const char* pcName, int bForceDisk) override
    {
        auto it = m_Files.find(pcName ? pcName : "");
        return it == m_Files.end() ? nullptr : new OvMemoryFile(it->second);
    }
    void JoinUpdateList(OvManagerBase* pManager) override { m_UpdateList.push_back(pManager); }
    // The manager list the message channels are searched in (null: none).
    OvManagerBase* GetFirstManager() const override { return m_pFirstManager; }

    std::map<std::string, std::string> m_Files;
    std::vector<OvManagerBase*> m_UpdateList;
    OvManagerBase* m_pFirstManager = nullptr;
};

class OvFakeTextDrawer : public OvDebugTextSink
{
public:
    struct Line
    {
        uint32_t uiColour;
        float fX;
        float fY;
        std::string text;
    };
    float DrawDebugText(uint32_t uiColour, const float afPosition[4], int32_t iBackground, const char* pcText,
                        int32_t iMaxChars) override
    {
        m_Lines.push_back({uiColour, afPosition[0], afPosition[1], pcText ? pcText : ""});
        return 0.0f;
    }
    std::vector<Line> m_Lines;
};
