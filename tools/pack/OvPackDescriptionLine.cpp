/*
 * Splits one statement line in a single pass from left to right: the leading word, then key=value
 * fields until the line runs out. Fields stored before a failing one stay in rFields.
 */
#include "tools/pack/OvPackDescriptionLine.h"

bool OvSplitPackLine(const std::string& line, std::string& rWord, OvPackFields& rFields, std::string& rError)
{
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
    };
    skipBlanks();
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
        rWord += line[i++];
    for (;;)
    {
        skipBlanks();
        if (i >= line.size())
            return true;
        std::string key;
        while (i < line.size() && line[i] != '=' && line[i] != ' ' && line[i] != '\t')
            key += line[i++];
        if (i >= line.size() || line[i] != '=')
        {
            rError = "\"" + key + "\" has no value";
            return false;
        }
        ++i;
        std::string value;
        if (i < line.size() && line[i] == '"')
        {
            ++i;
            while (i < line.size() && line[i] != '"')
            {
                // The backslash is dropped and the character after it taken as it stands, so an
                // escaped quote does not end the text and \n gives a plain n.
                if (line[i] == '\\' && i + 1 < line.size())
                    ++i;
                value += line[i++];
            }
            if (i >= line.size())
            {
                rError = "the text of \"" + key + "\" has no closing quote";
                return false;
            }
            ++i;
        }
        else
        {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                value += line[i++];
        }
        // A key given twice keeps its last value, and a key with nothing after its equals sign
        // stores an empty text.
        rFields[key] = value;
    }
}

