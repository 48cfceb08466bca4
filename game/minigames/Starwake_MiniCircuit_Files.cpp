// The circuit's data files: the component types of "/data.xml" and the
// line-oriented board files.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/OvAttribute.h"
#include "core/OvFile.h"
#include "core/OvStringIdHash.h"
#include "core/OvXmlDocument.h"
#include "game/minigames/Starwake_MiniCircuit.h"
#include "runtime/OvApp.h"

namespace
{
// The node itself when it carries the name, else the first element of that
// name below it, depth first in document order.
const OvAttribute* FindElement(const OvAttribute* pNode, const char* pcName)
{
    // Accepting null lets callers pass on the result of an earlier search without checking it.
    if (!pNode)
        return nullptr;
    if (pNode->IsNamed(pcName))
        return pNode;
    // The search goes down into a child before it looks at the next one, so a deeply nested match
    // wins over a later direct child.
    for (int32_t i = 0; i < pNode->GetChildCount(); ++i)
        if (const OvAttribute* pFound = FindElement(pNode->GetChild(i), pcName))
            return pFound;
    return nullptr;
}

// A missing element and an element without text both read as an empty string, which IntegerOf
// turns into 0.
std::string ValueOf(const OvAttribute* pNode, const char* pcName)
{
    const OvAttribute* pElement = FindElement(pNode, pcName);
    return pElement ? std::string(pElement->m_Text.GetCString()) : std::string();
}

// The number a field starts with, as atoi reads it, but held to the 32-bit
// range: a file's number never overflows.
int32_t IntegerOf(const std::string& text)
{
    // strtoll stops at the first character that isn't part of the number and gives 0 if there is
    // none. It also saturates at its own limits, so "3000000000" and far longer numbers all end up
    // as 2147483647 after the clamp.
    const long long llValue = std::strtoll(text.c_str(), nullptr, 10);
    return int32_t(std::clamp<long long>(llValue, INT32_MIN, INT32_MAX));
}

// Cells are summed from file numbers wide, so a cell far off the grid is
// refused instead of wrapping back onto it.
bool InsideGrid(int64_t iX, int64_t iY)
{
    return iX >= 0 && iX < OV_CIRCUIT_COLUMNS && iY >= 0 && iY < OV_CIRCUIT_ROWS;
}

// Empty fields are dropped, so "1,,2" gives two fields and the 2 moves to index 1. A board line
// therefore has to write out each value, even a 0.
std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t uiStart = 0;
    while (uiStart <= line.size())
    {
        const size_t uiComma = line.find(',', uiStart);
        const size_t uiEnd = uiComma == std::string::npos ? line.size() : uiComma;
        if (uiEnd > uiStart)
            fields.push_back(line.substr(uiStart, uiEnd - uiStart));
        if (uiComma == std::string::npos)
            break;
        uiStart = uiComma + 1;
    }
    return fields;
}

// Returns false when the file can't be opened. A read that fails still returns true, with empty
// text.
bool ReadWholeFile(const std::string& path, std::string& rText)
{
    OvApp* pApp = OvGetApp();
    std::unique_ptr<OvFile> pFile(pApp ? pApp->OpenFile(path.c_str(), 1) : nullptr);
    if (!pFile)
        return false;
    rText.assign(pFile->GetSize(), '\0');
    uint32_t uiRead = 0;
    if (!rText.empty() && !pFile->ReadCount(uint32_t(rText.size()), rText.data(), uiRead))
        uiRead = 0;
    // Cuts the text to the bytes really read, so the zero padding is never parsed as part of a
    // line.
    rText.resize(uiRead);
    return true;
}

// Parameters each component kind takes after the name (a gate's by its variant).
int32_t ParametersNeeded(int32_t iKind, int32_t iVariant)
{
    // The count starts at field 5. A bridge takes its variant and four terminal offsets, which
    // makes 5; a fuse adds its colour, which makes 6.
    switch (iKind)
    {
    case CircuitKind_Led:
        return 1;
    case CircuitKind_Sensor:
    case CircuitKind_Buzzer:
        return 2;
    case CircuitKind_Gate:
        return iVariant == CircuitGate_Fuse ? 6 : 5;
    default:
        return 0;
    }
}
}  // namespace

// Fills m_Types, which AddComponentLine searches by name, so this has to run before LoadBoard or
// the board's components are skipped as unknown. A failure leaves just the empty entry in the list
// and doesn't set m_bTypesLoaded.
bool Starwake_MiniCircuit::LoadComponentTypes()
{
    m_Types.clear();
    CircuitComponent empty;
    empty.m_uiImage = StringIdHash("empty.png");
    m_Types.push_back(empty);

    OvApp* pApp = OvGetApp();
    const std::string path = m_Folder + "/data.xml";
    std::unique_ptr<OvFile> pFile(pApp ? pApp->OpenText(path.c_str(), 1) : nullptr);
    if (!pFile)
        return false;
    OvXmlDocument document;
    document.Load(pFile.get());
    const OvAttribute& rRoot = document.GetRoot();
    // A root without text is let through; other text than the expected word is refused.
    if (!rRoot.m_Text.IsEmpty() && std::string(rRoot.m_Text.GetCString()) != "CircuitEditor")
    {
        std::printf("%s: not a component file\n", path.c_str());
        return false;
    }
    if (const OvAttribute* pTypes = FindElement(&rRoot, "ComponentTypes"))
        for (int32_t i = 0; i < pTypes->GetChildCount(); ++i)
        {
            const OvAttribute* pCategory = pTypes->GetChild(i);
            // The first "name" found depth first is used, so a category's own name must stand
            // before its Components in the file. Otherwise the name of its first component would
            // be taken for the category.
            const std::string category = ValueOf(pCategory, "name");
            const OvAttribute* pComponents = FindElement(pCategory, "Components");
            // A category without a Components element adds nothing.
            for (int32_t j = 0; pComponents && j < pComponents->GetChildCount(); ++j)
            {
                const OvAttribute* pEntry = pComponents->GetChild(j);
                CircuitComponent type;
                if (category == "Blockade")
                    type.m_iKind = CircuitKind_Blockade;
                else if (category == "LED")
                {
                    type.m_iKind = CircuitKind_Led;
                    type.m_uiOnImage = StringIdHash(ValueOf(pEntry, "on").c_str());
                }
                else if (category == "Sensor")
                {
                    type.m_iKind = CircuitKind_Sensor;
                    type.m_IdleText = ValueOf(pEntry, "idle");
                    type.m_FailText = ValueOf(pEntry, "fail");
                }
                else if (category == "Gate")
                {
                    type.m_iKind = CircuitKind_Gate;
                    // An entry with another bridge type is left out of the list, so board lines
                    // that name it are skipped later.
                    const std::string variant = ValueOf(pEntry, "bridgeType");
                    if (variant == "Bridge")
                        type.m_iVariant = CircuitGate_Bridge;
                    else if (variant == "Fuse")
                        type.m_iVariant = CircuitGate_Fuse;
                    else
                        continue;
                    type.m_Anim = ValueOf(pEntry, "anim");
                }
                else if (category == "Buzzer")
                    type.m_iKind = CircuitKind_Buzzer;
                else
                    continue;
                // This name is the key that board lines refer to. If two types share it, the
                // earlier one is used.
                type.m_Name = ValueOf(pEntry, "name");
                type.m_iWidth = IntegerOf(ValueOf(pEntry, "width"));
                type.m_iHeight = IntegerOf(ValueOf(pEntry, "height"));
                type.m_uiImage = StringIdHash(ValueOf(pEntry, "image").c_str());
                m_Types.push_back(type);
            }
        }
    m_bTypesLoaded = 1;
    return true;
}

// Reads the board line by line through a small state machine. Wires and components are appended to
// m_Wires and m_Placements, which aren't cleared here, so a caller that wants a fresh board must
// empty them first. A bad size or section name stops the load with what was read so far still in
// place, while a bad wire or component line is reported and skipped.
bool Starwake_MiniCircuit::LoadBoard(int32_t iBoard)
{
    if (iBoard != 0 && iBoard != 1)
        return false;
    const std::string path = m_Folder + (iBoard == 0 ? "/board1.txt" : "/board2.txt");
    std::string text;
    if (!ReadWholeFile(path, text))
        return false;

    // State 0 expects the opening line and 1 the board size. States 2, 4 and 6 wait for a section
    // name, and 3, 5 and 7 are inside the wire types, wires and components.
    int32_t iState = 0;
    int32_t iLineNumber = 0;
    size_t uiStart = 0;
    while (uiStart < text.size())
    {
        size_t uiEnd = text.find('\n', uiStart);
        if (uiEnd == std::string::npos)
            uiEnd = text.size();
        std::string line = text.substr(uiStart, uiEnd - uiStart);
        uiStart = uiEnd + 1;
        // Counted before blank lines are skipped, so messages give the line as an editor shows it.
        ++iLineNumber;
        // Boards written with CR LF ends read the same.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const std::vector<std::string> fields = SplitFields(line);
        switch (iState)
        {
        case 0:
            // The first line that isn't blank is passed over without a look at its content.
            iState = 1;
            break;
        case 1:
        {
            // With fewer than three fields all values become 0 and the range check below refuses
            // the board.
            const int32_t iW = fields.size() >= 3 ? IntegerOf(fields[0]) : 0;
            const int32_t iH = fields.size() >= 3 ? IntegerOf(fields[1]) : 0;
            const int32_t iP = fields.size() >= 3 ? IntegerOf(fields[2]) : 0;
            if (iW < 1 || iW > OV_CIRCUIT_COLUMNS || iH < 1 || iH > OV_CIRCUIT_ROWS || iP <= 0)
            {
                std::printf("%s: line %d: a board is 1 to 18 by 1 to 12 cells with a positive pitch\n", path.c_str(),
                            int(iLineNumber));
                return false;
            }
            m_iWidth = iW;
            m_iHeight = iH;
            m_iPitch = iP;
            // Centres a smaller board on the full grid. A 10 by 8 board gets offsets 4 and 2; with
            // an odd remainder the spare column or row falls on the right or bottom.
            m_iOffsetX = (OV_CIRCUIT_COLUMNS - iW) / 2;
            m_iOffsetY = (OV_CIRCUIT_ROWS - iH) / 2;
            iState = 2;
            break;
        }
        case 2:
        case 4:
        case 6:
            // Sections must come in this order, and the first two may be left out. Since
            // COMPONENTS is last, the file's own wires get lower indices than the terminal wires
            // that gates add.
            if (line == "WIRE_TYPES" && iState == 2)
                iState = 3;
            else if (line == "WIRES" && iState != 6)
                iState = 5;
            else if (line == "COMPONENTS")
                iState = 7;
            else
                return false;
            break;
        case 3:
            // The wire types are read past up to the closing star and nothing is stored from them.
            if (line == "*")
                iState = 4;
            break;
        case 5:
        {
            if (line == "*")
            {
                iState = 6;
                break;
            }
            if (fields.size() < 3)
            {
                std::printf("%s: line %d: a wire needs colour, x and y\n", path.c_str(), int(iLineNumber));
                break;
            }
            CircuitWire wire;
            wire.m_iColour = IntegerOf(fields[0]);
            // File cells are relative to the board: with an offset of 4, x 2 becomes grid column
            // 6.
            const int64_t iX = int64_t(m_iOffsetX) + IntegerOf(fields[1]);
            const int64_t iY = int64_t(m_iOffsetY) + IntegerOf(fields[2]);
            // Colour -1 is valid and stands for an uncoloured wire.
            if (wire.m_iColour < -1 || wire.m_iColour >= OV_CIRCUIT_COLOURS || !InsideGrid(iX, iY))
            {
                std::printf("%s: line %d: wire colour or cell out of range\n", path.c_str(), int(iLineNumber));
                break;
            }
            wire.m_iX = int32_t(iX);
            wire.m_iY = int32_t(iY);
            m_Wires.push_back(wire);
            break;
        }
        case 7:
            // The result is ignored on purpose of control flow: a rejected component doesn't end
            // the load. Nothing leaves this state, so the rest of the file is read as components.
            if (line != "*")
                AddComponentLine(fields, path.c_str(), iLineNumber);
            break;
        default:
            break;
        }
    }
    return true;
}

// Checks one component line, builds the placement from it and, for a gate, adds a wire for each of
// its two terminals. All checks come before the first push_back, so a rejected line leaves m_Wires
// and m_Placements unchanged. The kind comes from the line itself, while pictures, texts and size
// come from the named type.
bool Starwake_MiniCircuit::AddComponentLine(const std::vector<std::string>& fields, const char* pcFile, int32_t iLine)
{
    // Returns false so that a check can report and leave in one statement.
    auto skip = [&](const char* pcWhy) {
        std::printf("%s: line %d: component skipped: %s\n", pcFile, int(iLine), pcWhy);
        return false;
    };
    if (fields.size() < 5)
        return skip("too few fields");
    // Parameter pN is field N (X, Y, R, K and the name come first).
    auto parameter = [&](size_t i) { return IntegerOf(fields[i]); };
    const int32_t iKind = IntegerOf(fields[3]);
    if (iKind < CircuitKind_Blockade || iKind > CircuitKind_Buzzer)
        return skip("unknown kind");
    int32_t iVariant = 0;
    // The variant must be read first, because the number of fields a gate needs depends on it.
    if (iKind == CircuitKind_Sensor || iKind == CircuitKind_Gate)
    {
        if (fields.size() < 6)
            return skip("too few fields");
        iVariant = parameter(5);
        if ((iKind == CircuitKind_Sensor && iVariant != 0) ||
            (iKind == CircuitKind_Gate && iVariant != CircuitGate_Bridge && iVariant != CircuitGate_Fuse))
            return skip("unknown variant");
    }
    // A fuse needs 5 + 6 = 11 fields, so parameter(10) below is the last index read. Without this
    // check the parameter calls could run past the end of fields.
    if (fields.size() < 5 + size_t(ParametersNeeded(iKind, iVariant)))
        return skip("too few fields");

    const CircuitComponent* pType = nullptr;
    for (const CircuitComponent& rType : m_Types)
        if (rType.m_Name == fields[4])
        {
            pType = &rType;
            break;
        }
    if (!pType)
        return skip("unknown component type");

    // Every cell the game will draw or test must lie on the grid.
    const int64_t iX = int64_t(m_iOffsetX) + IntegerOf(fields[0]);
    const int64_t iY = int64_t(m_iOffsetY) + IntegerOf(fields[1]);
    // A type 3 cells wide at column 16 would reach column 18 and is refused, as the last column is
    // 17. A width or height below 1 counts as one cell here.
    if (!InsideGrid(iX, iY) || !InsideGrid(iX + std::max(pType->m_iWidth, 1) - 1, iY + std::max(pType->m_iHeight, 1) - 1))
        return skip("cell outside the grid");
    CircuitPlacement placement;
    placement.m_iX = int32_t(iX);
    placement.m_iY = int32_t(iY);
    placement.m_iRotation = IntegerOf(fields[2]);
    CircuitComponent& rRecord = placement.m_Component;
    rRecord.m_iKind = iKind;
    switch (iKind)
    {
    case CircuitKind_Led:
        rRecord.m_iColour = parameter(5);
        rRecord.m_uiOnImage = pType->m_uiOnImage;
        break;
    case CircuitKind_Sensor:
        rRecord.m_iHeatLimit = parameter(6);
        rRecord.m_IdleText = pType->m_IdleText;
        rRecord.m_FailText = pType->m_FailText;
        break;
    case CircuitKind_Gate:
        rRecord.m_iVariant = iVariant;
        rRecord.m_aiTerminalA[0] = parameter(6);
        rRecord.m_aiTerminalA[1] = parameter(7);
        rRecord.m_aiTerminalB[0] = parameter(8);
        rRecord.m_aiTerminalB[1] = parameter(9);
        if (iVariant == CircuitGate_Fuse)
            rRecord.m_iFuseColour = parameter(10);
        rRecord.m_Anim = pType->m_Anim;
        break;
    case CircuitKind_Buzzer:
        rRecord.m_iColour = parameter(5);
        rRecord.m_iSound = parameter(6);
        break;
    default:
        break;
    }
    rRecord.m_iWidth = pType->m_iWidth;
    rRecord.m_iHeight = pType->m_iHeight;
    rRecord.m_Name = pType->m_Name;
    rRecord.m_uiImage = pType->m_uiImage;

    if (iKind == CircuitKind_Gate)
    {
        if (rRecord.m_iFuseColour < -1 || rRecord.m_iFuseColour >= OV_CIRCUIT_COLOURS)
            return skip("unknown fuse colour");
        // Terminal offsets are relative to the component's cell. A gate at (6, 4) with offsets
        // -1,0 and 1,0 has terminals at (5, 4) and (7, 4), which ChooseStartPiece draws as a plain
        // and a mirrored horizontal piece.
        const int64_t iAX = iX + rRecord.m_aiTerminalA[0], iAY = iY + rRecord.m_aiTerminalA[1];
        const int64_t iBX = iX + rRecord.m_aiTerminalB[0], iBY = iY + rRecord.m_aiTerminalB[1];
        if (!InsideGrid(iAX, iAY) || !InsideGrid(iBX, iBY))
            return skip("terminal outside the grid");
        CircuitWire a, b;
        a.m_iX = int32_t(iAX);
        a.m_iY = int32_t(iAY);
        b.m_iX = int32_t(iBX);
        b.m_iY = int32_t(iBY);
        // This is the index the placement will have once it is pushed below, so no other placement
        // may be added in between.
        a.m_iComponent = b.m_iComponent = int32_t(m_Placements.size());
        // Taken before the two wires are pushed, so the indices match their places: with 4 wires
        // present, the terminals become 4 and 5.
        rRecord.m_iWireA = int32_t(m_Wires.size());
        rRecord.m_iWireB = rRecord.m_iWireA + 1;
        m_Wires.push_back(a);
        m_Wires.push_back(b);
    }
    // rRecord refers into the placement moved from here, so it must not be used after this line.
    m_Placements.push_back(std::move(placement));
    return true;
}
