/*
 * Turns XML text into handler events in one forward pass. ParseXml checks the arguments and runs
 * one OvXmlParser; Parse takes the top-level nodes, ParseNode tells the kinds of markup apart, and
 * ParseElement calls ParseNode again for children. Nesting therefore uses the call stack down to
 * the depth limit, beyond which SkipElement counts levels instead. Decoded strings pile up in the
 * scratch area, and m_uiLength is moved back only over strings no handler was given. A failure
 * inside a nested element leaves a message without stopping the parse, so an answer of 1 can come
 * with an error text.
 */
#include "core/OvXmlParser.h"

#include <cstring>

#include "core/OvCString.h"
#include "core/OvXmlHandler.h"

namespace
{
constexpr char kCR = 13;
constexpr char kLF = 10;

bool IsBreak(char c)
{
    return c == kCR || c == kLF;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || IsBreak(c);
}

// ASCII letters and digits whatever the locale; bytes 0x80 and above never count.
bool IsNameChar(char c)
{
    // '!' counts as a name character, so markup ParseNode does not recognise, such as <!ELEMENT,
    // is read as an element named "!ELEMENT".
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_' || c == ':' || c == '!';
}

}  // namespace

// The working state of one parse.
class OvXmlParser
{
public:
    OvXmlParser(const char* pInput, size_t uiSize, OvXmlHandler* pHandler, char* pScratch, size_t uiScratchSize)
        : m_pInput(pInput), m_uiSize(uiSize), m_pHandler(pHandler), m_pScratch(pScratch),
          m_uiScratchSize(uiScratchSize)
    {
    }

    int Parse(size_t* puiScratchLength);

private:
    enum class RefResult
    {
        Ok,
        Invalid,
        EndOfFile
    };

    bool AtEnd() const { return m_uiPos >= m_uiSize; }
    char Peek() const { return m_pInput[m_uiPos]; }
    bool LookingAt(const char* pcKeyword) const
    {
        const size_t uiLength = std::strlen(pcKeyword);
        return m_uiSize - m_uiPos >= uiLength && std::memcmp(m_pInput + m_uiPos, pcKeyword, uiLength) == 0;
    }
    // Position of the next occurrence of pcText from the current position, or the size.
    size_t Find(const char* pcText) const;

    // Consumes the line break at the position (CR LF and LF CR are one) and counts it.
    void ConsumeBreak();
    void SkipBlanks();

    // The scratch area. The last byte is kept for a terminator, so a stored string
    // is always terminated inside the area even if it should ever run full.
    void Put(char c)
    {
        if (m_uiLength + 1 < m_uiScratchSize)
            m_pScratch[m_uiLength++] = c;
    }
    // Terminates the string that starts at uiStart; returns it.
    const char* Terminate(size_t uiStart)
    {
        if (m_uiLength + 1 <= m_uiScratchSize)
            m_pScratch[m_uiLength++] = 0;
        else
            m_pScratch[m_uiScratchSize - 1] = 0;
        return m_pScratch + uiStart;
    }
    const char* ReadName();
    RefResult ReadReference();
    void ReportReferenceError(RefResult result);

    // Guards the handler's events; SetError is called even while muted, and SkipElement's closing
    // message then replaces those.
    bool Notifying() const { return m_iMuted == 0; }

    bool ParseNode(OvXmlElementContext* pParent, int iDepth);
    bool ParseElement(OvXmlElementContext* pParent, int iDepth);
    bool SkipElement(const char* pcName, int32_t iLine);
    bool ParseAttribute(OvXmlElementContext* pContext);
    void ParseTextRun(OvXmlElementContext* pContext);
    bool SkipClosingTag();

    const char* m_pInput;
    size_t m_uiSize;
    OvXmlHandler* m_pHandler;
    char* m_pScratch;
    size_t m_uiScratchSize;
    size_t m_uiPos = 0;
    size_t m_uiLength = 0;   // scratch bytes in use
    int32_t m_iLine = 1;
    int m_iMuted = 0;        // while above 0 the handler hears nothing (a skipped subtree)
};

size_t OvXmlParser::Find(const char* pcText) const
{
    const size_t uiLength = std::strlen(pcText);
    // The size works as "not found" because no match of a non-empty text can start there. The loop
    // stops once fewer bytes remain than the text has.
    for (size_t i = m_uiPos; m_uiSize - i >= uiLength; ++i)
    {
        if (std::memcmp(m_pInput + i, pcText, uiLength) == 0)
            return i;
    }
    return m_uiSize;
}

void OvXmlParser::ConsumeBreak()
{
    // The position must be on a break. Only a different second byte joins the first: CR LF CR LF
    // counts two lines, and LF LF also counts two.
    const char c = m_pInput[m_uiPos++];
    if (!AtEnd() && IsBreak(Peek()) && Peek() != c)
        ++m_uiPos;
    ++m_iLine;
}

void OvXmlParser::SkipBlanks()
{
    while (!AtEnd() && IsBlank(Peek()))
    {
        if (IsBreak(Peek()))
            ConsumeBreak();
        else
            ++m_uiPos;
    }
}

const char* OvXmlParser::ReadName()
{
    // Nothing is consumed when the first byte is no name character; the result is then "", still
    // taking one scratch byte for its terminator.
    const size_t uiStart = m_uiLength;
    while (!AtEnd() && IsNameChar(Peek()))
        Put(m_pInput[m_uiPos++]);
    return Terminate(uiStart);
}

// After '&': stores the referenced byte and answers Ok, or answers why not. The
// position is left on the byte that did not fit.
OvXmlParser::RefResult OvXmlParser::ReadReference()
{
    static const struct
    {
        const char* m_pcText;
        char m_c;
    } s_aNamed[] = {{"amp;", '&'}, {"apos;", '\''}, {"gt;", '>'}, {"lt;", '<'}, {"quot;", '"'}};
    for (const auto& named : s_aNamed)
    {
        // The names include their ';', so "&amp" without it does not match and comes out as
        // Invalid.
        if (LookingAt(named.m_pcText))
        {
            m_uiPos += std::strlen(named.m_pcText);
            Put(named.m_c);
            return RefResult::Ok;
        }
    }
    if (AtEnd() || Peek() != '#')
        return RefResult::Invalid;
    ++m_uiPos;
    const bool bHex = !AtEnd() && Peek() == 'x';
    if (bHex)
        ++m_uiPos;
    uint32_t uiValue = 0;   // only the low eight bits are kept, so wrapping is harmless
    for (;;)
    {
        if (AtEnd())
            return RefResult::EndOfFile;
        const char c = Peek();
        if (c == ';')
        {
            ++m_uiPos;
            Put(char(uiValue & 0xFFu));
            return RefResult::Ok;
        }
        const int iDigit = bHex ? HexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (iDigit < 0)
            return RefResult::Invalid;
        // Hex "41" gives 4 * 16 + 1 = 65, the letter A. Decimal "321" gives 321, whose low eight
        // bits are 65 as well.
        uiValue = uiValue * (bHex ? 16u : 10u) + uint32_t(iDigit);
        ++m_uiPos;
    }
}

void OvXmlParser::ReportReferenceError(RefResult result)
{
    if (result == RefResult::EndOfFile)
        m_pHandler->SetError(m_iLine, "End of file in quoted character.");
    else
        m_pHandler->SetError(m_iLine, "Invalid quoted character.");
}

int OvXmlParser::Parse(size_t* puiScratchLength)
{
    // Steps over a UTF-8 byte order mark, whose bytes would otherwise fail as text outside an
    // element.
    if (m_uiSize > 2 && static_cast<unsigned char>(m_pInput[0]) == 0xEF &&
        static_cast<unsigned char>(m_pInput[1]) == 0xBB && static_cast<unsigned char>(m_pInput[2]) == 0xBF)
        m_uiPos = 3;
    // Only blanks may stand between top-level nodes. Empty or blank input succeeds, and the
    // scratch length is stored only on success.
    for (;;)
    {
        SkipBlanks();
        if (AtEnd())
        {
            if (puiScratchLength)
                *puiScratchLength = m_uiLength;
            return 1;
        }
        if (Peek() != '<')
        {
            m_pHandler->SetError(m_iLine, "Bad XML.");
            return 0;
        }
        ++m_uiPos;
        if (!ParseNode(nullptr, 1))
            return 0;
    }
}

// The '<' has been consumed. iDepth is the nesting level an element here would have.
bool OvXmlParser::ParseNode(OvXmlElementContext* pParent, int iDepth)
{
    const int32_t iStartLine = m_iLine;
    // These prefixes are tested before ParseElement gets a turn, since that would take '!' as the
    // start of a name.
    if (LookingAt("!--"))
    {
        m_uiPos += 3;
        const size_t uiEnd = Find("-->");
        if (uiEnd == m_uiSize)
        {
            m_uiPos = m_uiSize;
            m_pHandler->SetError(iStartLine, "End of file in comment.");
            return false;
        }
        m_uiPos = uiEnd + 3;
        return true;
    }
    if (LookingAt("!DOCTYPE"))
    {
        // Ends at the first '>'. Running out of input here is no error, unlike in the other
        // skipped nodes.
        m_uiPos += 8;
        while (!AtEnd() && Peek() != '>')
        {
            if (IsBreak(Peek()))
                ConsumeBreak();
            else
                ++m_uiPos;
        }
        if (!AtEnd())
            ++m_uiPos;
        return true;
    }
    if (LookingAt("?xml"))
    {
        m_uiPos += 4;
        const size_t uiEnd = Find("?>");
        if (uiEnd == m_uiSize)
        {
            m_uiPos = m_uiSize;
            m_pHandler->SetError(iStartLine, "End of file in XML declaration.");
            return false;
        }
        m_uiPos = uiEnd + 2;
        return true;
    }
    if (LookingAt("![CDATA["))
    {
        m_uiPos += 8;
        const size_t uiStart = m_uiLength;
        while (!AtEnd() && !LookingAt("]]>"))
        {
            if (IsBreak(Peek()))
            {
                ConsumeBreak();
                Put(kLF);
            }
            else
            {
                Put(m_pInput[m_uiPos++]);
            }
        }
        if (AtEnd())
        {
            m_uiLength = uiStart;
            m_pHandler->SetError(iStartLine, "End of file in CDATA section.");
            return false;
        }
        m_uiPos += 3;
        const char* pcText = Terminate(uiStart);
        // The length includes the terminator: "ab" is reported with 3. An empty section is
        // reported too, with length 1, whereas ParseTextRun drops a run without text.
        if (Notifying())
            m_pHandler->OnText(pParent, pcText, uint32_t(m_uiLength - uiStart));
        return true;
    }
    if (LookingAt("?"))
    {
        m_uiPos += 1;
        const size_t uiEnd = Find("?>");
        if (uiEnd == m_uiSize)
        {
            m_uiPos = m_uiSize;
            m_pHandler->SetError(iStartLine, "End of file in <?...?>.");
            return false;
        }
        m_uiPos = uiEnd + 2;
        return true;
    }
    return ParseElement(pParent, iDepth);
}

bool OvXmlParser::ParseElement(OvXmlElementContext* pParent, int iDepth)
{
    const char* pcName = ReadName();
    const int32_t iLine = m_iLine;
    if (iDepth > OV_XML_MAX_DEPTH)
        return SkipElement(pcName, iLine);

    // The context lives in this call's frame, and children point to it as their parent, so a
    // handler must not keep its address after the element ends.
    OvXmlElementContext context;
    context.m_pHandler = m_pHandler;
    context.m_pParser = this;
    context.m_pParent = pParent;
    if (Notifying())
        m_pHandler->OnElementStart(&context, pcName);

    for (;;)
    {
        SkipBlanks();
        if (AtEnd())
        {
            m_pHandler->SetError(iLine, "End of file in node \"%s\" header.", pcName);
            return false;
        }
        if (LookingAt("/>"))
        {
            m_uiPos += 2;
            if (Notifying())
                m_pHandler->OnElementEnd(&context);
            return true;
        }
        if (Peek() == '>')
        {
            ++m_uiPos;
            break;
        }
        if (!ParseAttribute(&context))
            return false;
    }

    // OnElementEnd comes only with "/>" or a closing tag. An element cut off by the end of the
    // input, or failing in its header, has a start event and no end event.
    for (;;)
    {
        if (AtEnd())
            return true;   // a file may end inside open elements
        // Must come before the plain '<' test, which would otherwise take the closing tag for a
        // child. Whatever its name, it ends the innermost open element.
        if (LookingAt("</"))
        {
            if (!SkipClosingTag())
                return false;
            if (Notifying())
                m_pHandler->OnElementEnd(&context);
            return true;
        }
        if (Peek() == '<')
        {
            // Consuming '<' first guarantees progress: even a child that fails at once leaves the
            // loop further on.
            ++m_uiPos;
            // A broken child is skipped; its parent goes on from where it stopped.
            ParseNode(&context, iDepth + 1);
            continue;
        }
        ParseTextRun(&context);
    }
}

// At "</": skips to just after the next '>' without looking at the name.
bool OvXmlParser::SkipClosingTag()
{
    const int32_t iStartLine = m_iLine;
    m_uiPos += 2;
    while (!AtEnd() && Peek() != '>')
    {
        if (IsBreak(Peek()))
            ConsumeBreak();
        else
            ++m_uiPos;
    }
    if (AtEnd())
    {
        m_pHandler->SetError(iStartLine, "End of file in closing tag.");
        return false;
    }
    ++m_uiPos;
    return true;
}

// An element nested deeper than the limit: its whole subtree is read without
// recursion and without telling the handler, and the element fails as a broken child.
bool OvXmlParser::SkipElement(const char* pcName, int32_t iLine)
{
    const size_t uiKeep = m_uiLength;   // the name stays for the message
    // Null contexts alone would not silence the subtree: ParseNode reports a CDATA section even
    // with a null parent.
    ++m_iMuted;
    // Counts the open elements being skipped, starting with this one. For a subtree <a><b/></a> it
    // runs 1, then 2 at b, 1 at "/>" and 0 at the closing tag, where the loop ends.
    int64_t iDepth = 1;
    bool bInHeader = true;
    while (iDepth > 0 && !AtEnd())
    {
        // The subtree's strings reach no one, so each turn reuses their scratch bytes.
        m_uiLength = uiKeep;
        if (bInHeader)
        {
            SkipBlanks();
            if (AtEnd())
                break;
            if (LookingAt("/>"))
            {
                m_uiPos += 2;
                --iDepth;
                bInHeader = false;
            }
            else if (Peek() == '>')
            {
                ++m_uiPos;
                bInHeader = false;
            }
            else if (!ParseAttribute(nullptr))
            {
                // As in a normal parse, a broken start tag ends its element.
                --iDepth;
                bInHeader = false;
            }
            continue;
        }
        if (LookingAt("</"))
        {
            if (!SkipClosingTag())
                break;
            --iDepth;
        }
        else if (Peek() == '<')
        {
            ++m_uiPos;
            // Just the node kinds that ParseNode handles without recursion go to it; an element
            // would lead through ParseElement back into this method, once per level.
            if (LookingAt("!--") || LookingAt("!DOCTYPE") || LookingAt("?") || LookingAt("![CDATA["))
            {
                ParseNode(nullptr, OV_XML_MAX_DEPTH + 1);
            }
            else
            {
                ReadName();
                ++iDepth;
                bInHeader = true;
            }
        }
        else
        {
            ParseTextRun(nullptr);
        }
    }
    --m_iMuted;
    m_uiLength = uiKeep;
    // Replaces any message left while skipping. The element lies deeper than the top level, so its
    // parent ignores the false and the parse goes on.
    m_pHandler->SetError(iLine, "Element \"%s\" is nested too deeply.", pcName);
    return false;
}

bool OvXmlParser::ParseAttribute(OvXmlElementContext* pContext)
{
    const int32_t iLine = m_iLine;
    const char* pcName = ReadName();
    if (AtEnd())
    {
        m_pHandler->SetError(iLine, "End of file looking for '=' in attribute \"%s\".", pcName);
        return false;
    }
    // The '=' and the opening quote must follow directly; a blank before either one fails the
    // attribute.
    if (Peek() != '=')
    {
        m_pHandler->SetError(iLine, "Attribute \"%s\" name was not followed by =.", pcName);
        return false;
    }
    ++m_uiPos;
    if (AtEnd())
    {
        m_pHandler->SetError(iLine, "End of file looking for ' or \" in attribute \"%s\".", pcName);
        return false;
    }
    // The opening quote decides which one closes the value, so "it's" in double quotes keeps its
    // apostrophe.
    const char cQuote = Peek();
    if (cQuote != '"' && cQuote != '\'')
    {
        m_pHandler->SetError(iLine, "Attribute \"%s\" value not enclosed by ' or \".", pcName);
        return false;
    }
    ++m_uiPos;
    const size_t uiStart = m_uiLength;
    for (;;)
    {
        if (AtEnd())
        {
            m_pHandler->SetError(iLine, "End of file in attribute \"%s\" value.", pcName);
            return false;
        }
        const char c = Peek();
        if (c == cQuote)
            break;
        if (IsBreak(c))
        {
            ConsumeBreak();
            Put(kLF);
        }
        else if (c == '&')
        {
            ++m_uiPos;
            const RefResult result = ReadReference();
            if (result != RefResult::Ok)
            {
                // The value ends here; the byte at the position stands in for the closing quote.
                ReportReferenceError(result);
                break;
            }
        }
        else
        {
            Put(c);
            ++m_uiPos;
        }
    }
    // Steps over the closing quote. After a reference cut off by the end of the input there is no
    // byte to step over, and the value so far is still reported.
    if (!AtEnd())
        ++m_uiPos;
    const char* pcValue = Terminate(uiStart);
    if (Notifying() && pContext)
        m_pHandler->OnAttribute(pContext, pcName, pcValue);
    return true;
}

void OvXmlParser::ParseTextRun(OvXmlElementContext* pContext)
{
    const size_t uiStart = m_uiLength;
    // Leading blanks are stored at once, since they belong to the text if any follows: a break and
    // "hi" arrive as LF and "hi".
    while (!AtEnd() && IsBlank(Peek()))
    {
        if (IsBreak(Peek()))
        {
            ConsumeBreak();
            Put(kLF);
        }
        else
        {
            Put(m_pInput[m_uiPos++]);
        }
    }
    if (AtEnd() || Peek() == '<')
    {
        m_uiLength = uiStart;   // blanks alone are no text
        return;
    }
    bool bHasText = false;
    while (!AtEnd() && Peek() != '<')
    {
        const char c = Peek();
        if (IsBreak(c))
        {
            ConsumeBreak();
            Put(kLF);
            continue;
        }
        if (c == '&')
        {
            ++m_uiPos;
            const RefResult result = ReadReference();
            if (result != RefResult::Ok)
            {
                // The run ends here and what follows becomes a new run: "a&b;c" is reported as "a"
                // and then "b;c".
                ReportReferenceError(result);
                break;
            }
            // A reference counts as text even when it stands for a blank, so "&#32;" alone is
            // reported.
            bHasText = true;
            continue;
        }
        if (!IsBlank(c))
            bHasText = true;
        Put(c);
        ++m_uiPos;
    }
    // Holds when a broken reference comes before any text; the stored blanks are given back.
    if (!bHasText)
    {
        m_uiLength = uiStart;
        return;
    }
    const char* pcText = Terminate(uiStart);
    if (Notifying() && pContext)
        m_pHandler->OnText(pContext, pcText, uint32_t(m_uiLength - uiStart));
}

int ParseXml(const char* pInput, size_t uiSize, OvXmlHandler* pHandler, char* pScratch, size_t uiScratchSize,
             size_t* puiScratchLength)
{
    if (!pHandler)
        return 0;
    // Ten input bytes need 21 scratch bytes, and empty input still needs one, which Terminate
    // relies on when it writes the area's last byte. A null input passes with size 0.
    if ((!pInput && uiSize) || !pScratch || uiScratchSize < OvXmlScratchSize(uiSize))
    {
        pHandler->SetError(1, "Bad XML.");
        return 0;
    }
    OvXmlParser parser(pInput, uiSize, pHandler, pScratch, uiScratchSize);
    return parser.Parse(puiScratchLength);
}
