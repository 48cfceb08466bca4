/*
 * Runs ParseXml over small XML texts and compares the handler events, the result, and the error
 * message with its line. Parse is the usual path: it copies the input, sizes the scratch area with
 * OvXmlScratchSize, lets a RecordingHandler turn the events into one string and returns everything
 * as a ParseOutcome. Two tables cover the event sequences and the messages; the remaining tests
 * cover the limits on message length, nesting and scratch space. Result and message are separate:
 * a parse can return 1 and still leave a message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/OvXmlHandler.h"
#include "core/OvXmlParser.h"

namespace
{
// Records every event as a compact text: S(name) start, E end, A(name=value), T(text).
class RecordingHandler : public OvXmlHandler
{
public:
    int OnElementStart(OvXmlElementContext* pContext, const char* pcName) override
    {
        // Each context remembers its depth, to check the enclosing links.
        pContext->m_iUser = pContext->m_pParent ? pContext->m_pParent->m_iUser + 1 : 1;
        // A parent's start event comes before those of its children, so its m_iUser is already
        // set; a top-level element gets 1.
        m_iDeepest = std::max(m_iDeepest, pContext->m_iUser);
        m_Log += "S(" + std::string(pcName) + ")";
        return 1;
    }
    int OnElementEnd(OvXmlElementContext*) override
    {
        m_Log += "E";
        return 1;
    }
    int OnAttribute(OvXmlElementContext*, const char* pcName, const char* pcValue) override
    {
        m_Log += "A(" + std::string(pcName) + "=" + pcValue + ")";
        return 1;
    }
    int OnText(OvXmlElementContext* pContext, const char* pcText, uint32_t uiLength) override
    {
        // The length counts the terminator; a reference may store a zero byte before it.
        EXPECT_GE(uiLength, std::strlen(pcText) + 1);
        // The text is built from the length, not up to the first zero byte, so a stored zero shows
        // up in the log. The small t marks text that arrives without an enclosing element.
        m_Log += std::string(pContext ? "T(" : "t(") + std::string(pcText, uiLength - 1) + ")";
        return 1;
    }

    std::string m_Log;
    int32_t m_iDeepest = 0;
};

// Holds copies, since the handler and both buffers are gone once Parse returns.
struct ParseOutcome
{
    int m_iResult;
    std::string m_Log;
    std::string m_Error;
    int32_t m_iLine;
    int32_t m_iDeepest;
};

// Parses from exact-size heap copies, so a read or write past either area is caught.
ParseOutcome Parse(const std::string& text)
{
    char* pInput = static_cast<char*>(std::malloc(text.size() + 1));
    // No terminator is copied, so the parser has to stop by the length it is given.
    std::memcpy(pInput, text.data(), text.size());
    const size_t uiScratchSize = OvXmlScratchSize(text.size());
    char* pScratch = static_cast<char*>(std::malloc(uiScratchSize));
    RecordingHandler handler;
    size_t uiUsed = 0;
    const int iResult = ParseXml(pInput, text.size(), &handler, pScratch, uiScratchSize, &uiUsed);
    EXPECT_LE(uiUsed, uiScratchSize);
    std::free(pInput);
    std::free(pScratch);
    // The message is read after the scratch area has been freed, so the handler must hold it on
    // its own.
    return {iResult, handler.m_Log, handler.GetError(), handler.GetErrorLine(), handler.m_iDeepest};
}

struct EventCase
{
    const char* m_pcName;
    std::string m_Input;
    int m_iResult;
    // A std::string rather than a C string because one expected log contains a zero byte. Its
    // explicit length 11 counts that byte; without it the literal would end after the x.
    std::string m_Log;
};

TEST(OvXmlParser, EventsForEachKindOfInput)
{
    // &#321; is 0x141, whose low byte 0x41 is A. &#X41; with a capital X is a bad reference: it
    // ends the run, and X41; starts the next one. A malformed start tag fails the parse at the top
    // level, but inside another element the parent goes on. In <a><b x/><c/></a> the rest />
    // becomes text and b gets no end event, so a handler can't rely on one end for each start.
    const EventCase aCases[] = {
        {"bom and blanks only", "\xEF\xBB\xBF  \r\n\t ", 1, ""},
        {"empty input", "", 1, ""},
        {"closing tag not compared", "<a>x</b><c/>", 1, "S(a)T(x)ES(c)E"},
        {"empty-element tags", "<a><b/><c /></a>", 1, "S(a)S(b)ES(c)EE"},
        {"blank-only runs give no text", "<a>\n  <b> x </b>\r\n\t</a>", 1, "S(a)S(b)T( x )EE"},
        {"numeric references keep the low byte", "<a>&#65;&#x41;&#321;&#X41;</a>", 1, "S(a)T(AAA)T(X41;)E"},
        {"named references", "<a>&amp;&apos;&gt;&lt;&quot;</a>", 1, "S(a)T(&'><\")E"},
        {"empty digits give a zero byte", "<a>x&#;y</a>", 1, std::string("S(a)T(x\0y)E", 11)},
        {"end of input after a start tag", "<a>", 1, "S(a)"},
        {"end of input inside content", "<a><b>text", 1, "S(a)S(b)T(text)"},
        {"CR LF in a value and a text", "<a v='1\r\n2'>x\r\ny\n\rz</a>", 1, "S(a)A(v=1\n2)T(x\ny\nz)E"},
        {"two top-level elements", "<a/>\n<b></b>", 1, "S(a)ES(b)E"},
        {"two text runs around a child", "<a>one<b/>two</a>", 1, "S(a)T(one)S(b)ET(two)E"},
        {"both quote kinds", "<a x=\"it's\" y='say \"hi\"'/>", 1, "S(a)A(x=it's)A(y=say \"hi\")E"},
        {"reference in a value", "<a x='&lt;&#x26;'/>", 1, "S(a)A(x=<&)E"},
        {"bad reference ends the value", "<a x='1&' y='3'/>", 1, "S(a)A(x=1)A(y=3)E"},
        {"bad reference ends the text run", "<a>ab&zz;c</a>", 1, "S(a)T(ab)T(zz;c)E"},
        {"skipped markup", "<?xml version='1.0'?><!DOCTYPE x [\n]><!-- <b/> --><?pi x?><a/>", 1, "S(a)E"},
        {"CDATA keeps markup", "<a><![CDATA[x<y>&amp;\r\nz]]></a>", 1, "S(a)T(x<y>&amp;\nz)E"},
        {"CDATA outside every element", "<![CDATA[top]]><a/>", 1, "t(top)S(a)E"},
        {"DOCTYPE without end", "<!DOCTYPE x", 1, ""},
        {"empty element name", "<>x</>", 1, "S()T(x)E"},
        {"name characters", "<a.b-c_d:e!f1/>", 1, "S(a.b-c_d:e!f1)E"},
        {"high bytes end a name", "<a\xC3\xA9/>", 0, "S(a)"},
        {"broken child, parent goes on", "<a><b x/><c/></a>", 1, "S(a)S(b)T(/>)S(c)EE"},
        {"text at the top level", "x<a/>", 0, ""},
    };
    for (const EventCase& test : aCases)
    {
        SCOPED_TRACE(test.m_pcName);
        const ParseOutcome outcome = Parse(test.m_Input);
        EXPECT_EQ(test.m_iResult, outcome.m_iResult);
        EXPECT_EQ(test.m_Log, outcome.m_Log);
    }
}

struct MessageCase
{
    std::string m_Input;
    int m_iResult;
    const char* m_pcMessage;
    int32_t m_iLine;
};

TEST(OvXmlParser, EveryMessageWithItsLine)
{
    // The rows with &bogus; and &#12 expect 1 together with a message, because a bad reference in
    // a text doesn't stop the parse. CR LF counts as one line break.
    const MessageCase aCases[] = {
        {"\n  x", 0, "Bad XML.", 2},
        {"\n<!-- one\n two", 0, "End of file in comment.", 2},
        {"<a/>\n<?xml version='1.0'", 0, "End of file in XML declaration.", 2},
        {"\n\n<![CDATA[x\ny", 0, "End of file in CDATA section.", 3},
        {"\n<?pi", 0, "End of file in <?...?>.", 2},
        {"\n<node x='1'\n", 0, "End of file in node \"node\" header.", 2},
        {"<a>\n</a", 0, "End of file in closing tag.", 2},
        {"<a\n\nx", 0, "End of file looking for '=' in attribute \"x\".", 3},
        {"<a\nx ='1'/>", 0, "Attribute \"x\" name was not followed by =.", 2},
        {"<a x=", 0, "End of file looking for ' or \" in attribute \"x\".", 1},
        {"<a\n x=1/>", 0, "Attribute \"x\" value not enclosed by ' or \".", 2},
        {"<a\n x='1\n2", 0, "End of file in attribute \"x\" value.", 2},
        {"<a>\r\n&bogus;</a>", 1, "Invalid quoted character.", 2},
        {"<a>\n\n&#12", 1, "End of file in quoted character.", 3},
        // The value ends at the reference; the start tag then runs into the end.
        {"<a x='&#x4", 0, "End of file in node \"a\" header.", 1},
    };
    for (const MessageCase& test : aCases)
    {
        SCOPED_TRACE(test.m_Input);
        const ParseOutcome outcome = Parse(test.m_Input);
        EXPECT_EQ(test.m_iResult, outcome.m_iResult);
        EXPECT_EQ(test.m_pcMessage, outcome.m_Error);
        EXPECT_EQ(test.m_iLine, outcome.m_iLine);
    }
}

TEST(OvXmlParser, ErrorTextIsCutTo199Characters)
{
    // Uncut, the message would have 21 + 400 + 9 = 430 characters, so the cut falls inside the
    // name.
    const std::string name(400, 'n');
    const ParseOutcome outcome = Parse("<" + name);
    EXPECT_EQ(0, outcome.m_iResult);
    EXPECT_EQ(199u, outcome.m_Error.size());
    EXPECT_EQ(0u, outcome.m_Error.find("End of file in node \"nnn"));
}

// Nested(2, "x") gives <l1><l2>x</l2></l1>.
std::string Nested(int iLevels, const std::string& inner)
{
    std::string text;
    for (int i = 1; i <= iLevels; ++i)
        text += "<l" + std::to_string(i) + ">";
    text += inner;
    for (int i = iLevels; i >= 1; --i)
        text += "</l" + std::to_string(i) + ">";
    return text;
}

TEST(OvXmlParser, NestingStopsAt255Levels)
{
    const ParseOutcome ok = Parse(Nested(255, "x"));
    EXPECT_EQ(1, ok.m_iResult);
    EXPECT_EQ(255, ok.m_iDeepest);
    EXPECT_EQ("", ok.m_Error);

    // Level 256 is skipped with its whole subtree; its parent goes on after it.
    const ParseOutcome deep = Parse(Nested(
        254, "<l255><l256 a='1'>\n<l257><![CDATA[c]]>t<!-- c --><l258/></l257>x</l256>after</l255><sibling/>"));
    EXPECT_EQ(1, deep.m_iResult);
    EXPECT_EQ(255, deep.m_iDeepest);
    EXPECT_EQ("Element \"l256\" is nested too deeply.", deep.m_Error);
    EXPECT_EQ(1, deep.m_iLine);
    EXPECT_EQ(std::string::npos, deep.m_Log.find("l256"));
    EXPECT_EQ(deep.m_Log.find("T("), deep.m_Log.rfind("T("));   // nothing of the skipped subtree
    // After the skip, l255 still gets its text and its end event, and the sibling is reported as a
    // child of l254.
    EXPECT_NE(std::string::npos, deep.m_Log.find("S(l255)T(after)ES(sibling)EE"));
}

TEST(OvXmlParser, VeryDeepInputNeitherRecursesNorFails)
{
    std::string text;
    // A call per open element would need 200000 stack frames here. Nothing is closed either, and
    // running out of input inside content still counts as success.
    for (int i = 0; i < 200000; ++i)
        text += "<d>";
    text += "x";
    const ParseOutcome outcome = Parse(text);
    EXPECT_EQ(1, outcome.m_iResult);
    EXPECT_EQ(255, outcome.m_iDeepest);
    EXPECT_EQ("Element \"d\" is nested too deeply.", outcome.m_Error);
}

TEST(OvXmlParser, BrokenMarkupStaysInsideTheScratchArea)
{
    // Each "<b\"" stores an element name, an empty attribute name and a one-byte text:
    // five bytes with terminators for three bytes of input.
    std::string text = "<a>";
    // 2000 repeats turn 6000 bytes of input into 10000 stored ones, so a scratch area as long as
    // the input would not do.
    for (int i = 0; i < 2000; ++i)
        text += "<b\"";
    const ParseOutcome outcome = Parse(text);
    EXPECT_EQ(1, outcome.m_iResult);
    EXPECT_EQ("Attribute \"\" name was not followed by =.", outcome.m_Error);
}

TEST(OvXmlParser, RefusesAScratchAreaThatIsTooSmall)
{
    const std::string text = "<a>x</a>";
    // One byte below the required size. The empty log shows that the size is checked before the
    // first event, whatever this short text would really use.
    std::vector<char> scratch(OvXmlScratchSize(text.size()) - 1);
    RecordingHandler handler;
    EXPECT_EQ(0, ParseXml(text.data(), text.size(), &handler, scratch.data(), scratch.size(), nullptr));
    EXPECT_EQ("", handler.m_Log);
}
}  // namespace
