#pragma once
// The line form shared by the packers' descriptions: one statement per line, a
// word followed by key=value fields (texts in double quotes, with backslash
// escapes). OvSplitPackLine splits a line; OvPackLineReader reads its fields as
// texts, numbers (decimal or 0x hex), floats, float lists and class ids, keeping
// the first failure.
//
// Thread: any. Errors: false with the reason, or the reader's first failure.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/OvClassId.h"

using OvPackFields = std::map<std::string, std::string>;

// Splits "word key=value key="quoted text"" into the statement and its fields.
bool OvSplitPackLine(const std::string& line, std::string& rWord, OvPackFields& rFields, std::string& rError);

class OvPackLineReader
{
public:
    OvPackLineReader(const OvPackFields& fields, std::string& rError) : m_Fields(fields), m_rError(rError) {}

    bool Has(const char* pcKey) const { return m_Fields.count(pcKey) != 0; }
    std::string Text(const char* pcKey, const std::string& fallback = {}) const
    {
        auto it = m_Fields.find(pcKey);
        return it == m_Fields.end() ? fallback : it->second;
    }
    int64_t Number(const char* pcKey, int64_t iFallback)
    {
        auto it = m_Fields.find(pcKey);
        if (it == m_Fields.end())
            return iFallback;
        errno = 0;
        char* pcEnd = nullptr;
        const long long iValue = std::strtoll(it->second.c_str(), &pcEnd, 0);
        if (errno || pcEnd == it->second.c_str() || *pcEnd)
            Fail(std::string("\"") + pcKey + "\" is not a number");
        return iValue;
    }
    float Float(const char* pcKey, float fFallback)
    {
        auto it = m_Fields.find(pcKey);
        if (it == m_Fields.end())
            return fFallback;
        char* pcEnd = nullptr;
        const float fValue = std::strtof(it->second.c_str(), &pcEnd);
        if (pcEnd == it->second.c_str() || *pcEnd)
            Fail(std::string("\"") + pcKey + "\" is not a number");
        return fValue;
    }
    std::vector<float> Floats(const char* pcKey)
    {
        std::vector<float> values;
        std::stringstream in(Text(pcKey));
        std::string item;
        while (std::getline(in, item, ','))
        {
            char* pcEnd = nullptr;
            values.push_back(std::strtof(item.c_str(), &pcEnd));
            if (pcEnd == item.c_str() || *pcEnd)
                Fail(std::string("\"") + pcKey + "\" holds a word that is not a number");
        }
        return values;
    }
    OvClassId Id(const char* pcKey, OvClassId cFallback)
    {
        auto it = m_Fields.find(pcKey);
        if (it == m_Fields.end())
            return cFallback;
        if (it->second.size() != 4)
        {
            Fail(std::string("\"") + pcKey + "\" is not a four-letter class id");
            return cFallback;
        }
        const char* p = it->second.c_str();
        return uint32_t(uint8_t(p[0])) | (uint32_t(uint8_t(p[1])) << 8) | (uint32_t(uint8_t(p[2])) << 16) |
               (uint32_t(uint8_t(p[3])) << 24);
    }
    void Fail(const std::string& text)
    {
        if (m_rError.empty())
            m_rError = text;
    }
    bool Ok() const { return m_rError.empty(); }

private:
    const OvPackFields& m_Fields;
    std::string& m_rError;
};
