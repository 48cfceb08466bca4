#pragma once
// ProfileTree and ProfileEntry: one player profile in memory, as named entries
// with a typed text value (STRING, INT, FLOAT) and child entries, in insertion
// order. The adventure-game manager keeps one tree per profile and a default
// tree; it stores the profile's name ("Name"), the options, the progress of each
// episode ("EPISODE_%i" with "ACT_%i_TIME" and "ACT_%i") and the collected cards
// ("Collectables"). The profile file is an XML document with the root
// "Starwake_Profile": one element per entry holding "Type" and "Value" elements
// first, then the child entries' elements.
//
// Ownership: a tree owns its entries and an entry its children (unique). Adding
// a copy of an entry moves the given entry's children into the copy. A tree is
// movable; a moved-from tree is empty. Pointers to entries stay valid until that
// entry or an ancestor is removed, or the tree is cleared.
// Thread: main thread. Errors: SetEntry refuses some texts (false); Save and
// Load answer false for no name, an unwritable or unreadable file; nothing is
// reported. Writes replace the file whole, so a failed write keeps the old one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/OvString.h"

class OvSgNode;

enum ProfileEntryType : int32_t
{
    PROFILE_STRING = 0,
    PROFILE_INT = 1,
    PROFILE_FLOAT = 2
};

struct ProfileEntry
{
    ProfileEntry() = default;
    ProfileEntry(int32_t iType, const char* pcValue, const char* pcName)
        : m_iType(iType), m_sValue(pcValue), m_sName(pcName)
    {
    }
    ProfileEntry(const ProfileEntry&) = delete;
    ProfileEntry& operator=(const ProfileEntry&) = delete;

    // The first child of that name; with bRecursive, depth first in pre-order.
    ProfileEntry* FindChild(const char* pcName, bool bRecursive) const;
    // Appends a copy (type, value, name) that takes the entry's children; with
    // bReplace a child of that name is removed first. Always true.
    bool AddChild(ProfileEntry& rEntry, bool bReplace);
    // Destroys the first child of that name; the last child takes its place.
    bool RemoveChild(const char* pcName);

    int32_t m_iType = PROFILE_STRING;
    OvString m_sValue;
    OvString m_sName;
    std::vector<std::unique_ptr<ProfileEntry>> m_Children;
};

// What the progress report's exchange came to.
enum OvReportResult : int32_t
{
    OV_REPORT_DELIVERED = 0,   // the service answered "HTTP/1.1 200 OK"
    OV_REPORT_REFUSED,         // no name, the request could not be sent, or another answer
    OV_REPORT_UNREACHABLE      // no host, no connection, or no answer before the timeout or close
};

class ProfileTree
{
public:
    ProfileTree() = default;
    ProfileTree(ProfileTree&&) noexcept = default;
    ProfileTree& operator=(ProfileTree&&) noexcept = default;

    ProfileEntry* FindEntry(const char* pcName, bool bRecursive) const;
    // Adds an entry from plain values (see the .cpp for the refused texts).
    bool SetEntry(const char* pcName, int32_t iType, const char* pcValue, bool bReplace);
    bool AddEntry(ProfileEntry& rEntry, bool bReplace);
    bool RemoveEntry(const char* pcName);
    void Clear() { m_Entries.clear(); }

    // Writes pcFolder (with its trailing separator) + name + "_Profile.xml".
    bool Save(const char* pcFolder) const;
    // Appends the file's entries (the tree is not emptied first).
    bool Load(const char* pcPath);

    // Progress. The act time is in seconds; RecordActProgress zeroes it.
    void SetEpisodeProgress(int32_t iEpisode, int32_t iAct);
    void RecordActProgress(int32_t iEpisode, int32_t iAct, bool bCompleted, float& rfActTime);
    // Records the card collected at fActTime: its item name and the entity that
    // holds it (the item's parent or nearest entity ancestor). *pbHadCards says
    // whether "Collectables" existed. False when the card is recorded already.
    bool RecordCollectable(OvSgNode* pItem, const char* pcItemName, float fActTime, uint32_t* pbHadCards);

    // The progress report (body and request text); see ProfileTree_Report.cpp.
    // False for a profile without "Name".
    bool BuildStatsBody(const char* pcUserId, const std::vector<std::string>& cardNames, std::string& rBody) const;
    // Sends the report to pcHost ("host" or "host:port"; null or empty: nothing is
    // sent) through HttpSocket.
    OvReportResult SendStats(const char* pcHost, const char* pcUserId, const std::vector<std::string>& cardNames) const;
    // True when the service answered "HTTP/1.1 200 OK".
    bool UploadStats(const char* pcHost, const char* pcUserId, const std::vector<std::string>& cardNames) const
    {
        return SendStats(pcHost, pcUserId, cardNames) == OV_REPORT_DELIVERED;
    }

    std::vector<std::unique_ptr<ProfileEntry>> m_Entries;
};

// The leading integer of a text as "%d" reads it (0 when there is none).
int32_t ProfileInt(const OvString& text);
