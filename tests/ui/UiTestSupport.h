/*
 * Gives the UI tests a scratch folder, a way to write packages into it and a log of what the
 * loader does with their chunks. ScopedHandler puts a RecordingHandler in the handler map;
 * Relocate notes a count for each payload address, and Register and Unregister then add an event
 * carrying that count to the test's log. The log belongs to the test and must outlive the handler.
 */
#pragma once
// Shared fixtures of the UI tests: a temporary folder for written packages and a
// handler that records what the package loader hands it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tools/pack/OvUiPackageWriter.h"
#include "ui/UiPackage.h"

namespace uitest
{
namespace fs = std::filesystem;

// The process id in the name keeps test processes running side by side apart. Two folders of the
// same name in one process would be the same path, and the second would wipe the first.
class TempFolder
{
public:
    explicit TempFolder(const char* pcName)
        : m_Path(fs::temp_directory_path() / (std::string(pcName) + "_" + std::to_string(::getpid())))
    {
        fs::remove_all(m_Path);
        fs::create_directories(m_Path);
    }
    ~TempFolder() { fs::remove_all(m_Path); }
    // Only joins the path; nothing is created on disk.
    std::string operator/(const std::string& name) const { return (m_Path / name).string(); }
    fs::path m_Path;
};

struct HandlerEvent
{
    std::string m_Kind;                 // "register", "unregister"
    uint32_t m_uiParameter = 0;
    // A copy, so it can still be compared once the payload itself is gone.
    std::vector<uint32_t> m_Words;      // the payload's words
    uint8_t* m_pPayload = nullptr;
    uint32_t m_uiRelocations = 0;       // records the relocation before it listed
    std::thread::id m_Thread;
};

// Records every call; its relocation is the base's check.
class RecordingHandler : public UiChunkHandler
{
public:
    explicit RecordingHandler(std::vector<HandlerEvent>& rLog) : m_rLog(rLog) {}
    bool Relocate(const UiPayload& payload, const UiRelocationList& records, std::string& rError,
                  uint32_t& ruiOffset) override
    {
        // Noted before the base's check, so the count is kept even when that check fails.
        m_Relocations[payload.GetData()] = records.m_uiCount;
        return UiChunkHandler::Relocate(payload, records, rError, ruiOffset);
    }
    void Register(const UiPayload& payload, uint32_t uiParameter) override { Add("register", payload, uiParameter); }
    void Unregister(const UiPayload& payload, uint32_t uiParameter) override
    {
        Add("unregister", payload, uiParameter);
    }

private:
    void Add(const char* pcKind, const UiPayload& payload, uint32_t uiParameter)
    {
        HandlerEvent event;
        event.m_Kind = pcKind;
        event.m_uiParameter = uiParameter;
        // Takes whole words only: a payload of 10 bytes gives the words at 0 and 4, and the last
        // two bytes are left out.
        for (uint32_t i = 0; i + 4 <= payload.GetSize(); i += 4)
            event.m_Words.push_back(payload.Word(i));
        event.m_pPayload = payload.GetData();
        // A payload that was never relocated gets 0 here, since the map lookup inserts a zero.
        event.m_uiRelocations = m_Relocations[payload.GetData()];
        event.m_Thread = std::this_thread::get_id();
        m_rLog.push_back(event);
    }
    std::vector<HandlerEvent>& m_rLog;
    std::map<const uint8_t*, uint32_t> m_Relocations;
};

// A recording handler installed under a FourCC for the scope.
class ScopedHandler
{
public:
    ScopedHandler(const char (&acCode)[5], std::vector<HandlerEvent>& rLog) : m_uiCode(UiFourCc(acCode))
    {
        // Makes room for the recording handler. The destructor erases the code without putting the
        // earlier handler back, so a test that needs that one must register it again.
        ChunkHandlerMap::Erase(m_uiCode);
        ChunkHandlerMap::Insert(m_uiCode, std::make_unique<RecordingHandler>(rLog));
    }
    ~ScopedHandler() { ChunkHandlerMap::Erase(m_uiCode); }
    uint32_t m_uiCode;
};

// Returns void because ASSERT_TRUE needs it; a failed write ends this function only, not the
// caller.
inline void Write(const OvUiPackageWriter& writer, const std::string& path)
{
    std::string error;
    ASSERT_TRUE(writer.WriteFiles(path, error)) << error;
}
}  // namespace uitest
