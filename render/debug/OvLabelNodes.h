#pragma once
// 3D text labels, classes of the gadget manager:
// - OvDefLabel ('OGGL'): the text, colour, alignment (the nine "TopLeft" ...
//   "BottomRight" names) and scale of a label;
// - OvSgLabel ('OGGl'): an instance that may put a prefix and a postfix around
//   the text, override it and modulate colour and scale. It composes its display
//   text once (turning "\n" into a line break and "0xHH" into the byte HH) and
//   draws it every frame through the overlay's world text at the projection of
//   its world position.
//
// Ownership: counted nodes. Thread: main thread. Errors: a label without a
// definition composes and draws nothing; without the overlay nothing is drawn.
#include <cstdint>
#include <string>

#include "core/OvDefTransformNode.h"
#include "core/OvSgTransformNode.h"
#include "core/OvString.h"
#include "core/OvVector4.h"

class OvDefLabel : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefLabel)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // An OvSgLabel placed from the definition; one reference.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    OvString Label;
    OvVector4 Colour{1.0f, 1.0f, 1.0f, 1.0f};   // r, g, b, a in 0..1
    uint32_t Alignment = 4;                     // Centre
    float fScale = 1.0f;
};

class OvSgLabel : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgLabel)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Empties the display text so that the next update composes it again.
    int Reset(OvMessage* pMessage) override;
    // Draws the display text in the saturated colour at fScale x fScaleMul.
    void Render() override;
    // Composes the display text while it is empty.
    void Update() override;

    // Prefix, then Override or the definition's Label, then Postfix, with the
    // two escapes turned into bytes.
    static std::string Compose(const OvString& prefix, const OvString& text, const OvString& postfix);
    // (mul x colour + add) x 255 per channel, clamped to 0..255, as 0xAARRGGBB.
    static uint32_t ColourWord(const OvVector4& mul, const OvVector4& colour, const OvVector4& add);
    const std::string& GetDisplayText() const { return m_DisplayText; }

    OvString Prefix;
    OvString Postfix;
    OvString Override;
    OvVector4 ColourAdd{0.0f, 0.0f, 0.0f, 0.0f};
    OvVector4 ColourMul{1.0f, 1.0f, 1.0f, 1.0f};
    float fScaleMul = 1.0f;

private:
    OvDefLabel* GetLabelDefinition() const;

    std::string m_DisplayText;   // may hold any byte, a zero included
};
