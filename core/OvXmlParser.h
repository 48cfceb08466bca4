#pragma once
// ParseXml: the engine's small event-driven XML parser. It reads a whole file from
// memory in one pass and reports elements, attributes and texts to an OvXmlHandler.
//
// It accepts more than the engine writes (attributes, references, CDATA, comments,
// declarations) and is lenient: closing tags are not compared with their start
// tags, a file may end inside open elements, and a broken child element is skipped
// without failing its parent. Elements nest at most OV_XML_MAX_DEPTH levels; a
// deeper element is skipped with its whole subtree and reported as broken.
//
// Ownership: the caller owns the input, the handler and the scratch area. Every
// string given to the handler points into the scratch area and stays valid until
// ParseXml returns. Thread: any; all state lives in the call.
// Errors: messages go to the handler's SetError with their line; the answer is 0
// when a top-level node failed.
#include <cstddef>
#include <cstdint>

class OvXmlHandler;

// Deepest element nesting, counting the top-level element as 1.
inline constexpr int OV_XML_MAX_DEPTH = 255;

// Bytes of scratch area a parse of uiInputSize bytes may use. Every decoded string
// is stored with a terminator, and broken markup can yield a terminator for nearly
// every byte, so the input's size alone is not enough.
inline size_t OvXmlScratchSize(size_t uiInputSize)
{
    return 2 * uiInputSize + 1;
}

// Parses uiSize bytes of pInput. pScratch holds uiScratchSize bytes, at least
// OvXmlScratchSize(uiSize); a smaller area fails the parse at once. Answers 1 on
// success and stores the scratch bytes used in *puiScratchLength (when given).
int ParseXml(const char* pInput, size_t uiSize, OvXmlHandler* pHandler, char* pScratch, size_t uiScratchSize,
             size_t* puiScratchLength);
