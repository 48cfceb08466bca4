/*
 * Pins down how marked names in shader template text are replaced and how those names are hashed.
 * A table of cases runs through one helper, which builds an entry table, substitutes into a fresh
 * string and returns the whole output, so stray or lost characters show up as well. Two further
 * tests call the token functions directly, for replacements far longer than usual and for exact
 * hash values. The hash stored in an entry must agree with the free hash function.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/OvString.h"
#include "render/gl/OvShaderToken.h"

namespace
{
const std::string M(1, char(0xAC));   // template marker

struct TokenCase
{
    const char* pcWhat;
    std::string source;
    std::vector<std::pair<const char*, const char*>> entries;
    char cMarker;
    std::string expected;
};

std::string Substitute(const TokenCase& tc)
{
    // Entries keep the order of the case, which decides the outcome when a name is listed twice.
    std::vector<ShaderTokenEntry> table(tc.entries.size());
    for (size_t i = 0; i < tc.entries.size(); ++i)
        table[i].Set(tc.entries[i].first, tc.entries[i].second);
    OvString out;
    // The same character is passed for both marker arguments, so a name opens and closes with it.
    SubstituteShaderTokens(table.data(), uint32_t(table.size()), tc.cMarker, tc.cMarker, tc.source.c_str(), out);
    return out.GetCString();
}
}  // namespace

TEST(OvShaderTokenTest, SubstitutionFollowsTheMarkerRules)
{
    // These lengths lie on either side of the name limit: 511 characters are still looked up,
    // while at 512 the marker is dropped and the name itself is copied.
    const std::string longName(512, 'N');
    const std::string name511(511, 'K');
    // A marker counts from position 2 on, and only without a slash in the two characters before
    // it. In "m|_VsPs_|Constants" the first bar, at position 1, is therefore copied; the second
    // opens the name "Constants", which has no entry and vanishes, leaving "m|_VsPs_".
    const TokenCase cases[] = {
        {"token replaced, delimiter kept", "a " + M + "TOK;b", {{"TOK", "XYZ"}}, char(0xAC), "a XYZ;b"},
        {"marker after / copied", "a/" + M + "TOK b", {{"TOK", "XYZ"}}, char(0xAC), "a/" + M + "TOK b"},
        {"marker after // copied", "//" + M + "TOK b", {{"TOK", "XYZ"}}, char(0xAC), "//" + M + "TOK b"},
        {"marker two after / copied", "x/ " + M + "TOK b", {{"TOK", "XYZ"}}, char(0xAC), "x/ " + M + "TOK b"},
        {"marker at position 0 copied", M + "TOK b", {{"TOK", "XYZ"}}, char(0xAC), M + "TOK b"},
        {"marker at position 1 copied", " " + M + "TOK b", {{"TOK", "XYZ"}}, char(0xAC), " " + M + "TOK b"},
        {"name at end of text", "ab " + M + "TOK", {{"TOK", "XYZ"}}, char(0xAC), "ab XYZ"},
        // The infix stands past position 1 in every light fragment (a marker at 0 or 1 is literal).
        {"infix closing bar consumed", "c=m|_VsPs_|Constants;", {{"_VsPs_", "_Ps_"}}, '|', "c=m_Ps_Constants;"},
        {"infix at position 1 is literal, the next bar starts a name", "m|_VsPs_|Constants", {{"_VsPs_", "_Ps_"}}, '|', "m|_VsPs_"},
        {"closing marker consumed", "ab " + M + "TOK" + M + "c", {{"TOK", "X"}}, char(0xAC), "ab Xc"},
        {"first of two entries wins", "ab " + M + "TOK\n", {{"TOK", "one"}, {"TOK", "two"}}, char(0xAC), "ab one\n"},
        {"null text inserts nothing", "ab " + M + "TOK(x", {{"TOK", nullptr}}, char(0xAC), "ab (x"},
        {"missing name inserts nothing", "ab " + M + "TOK(x", {{"OTHER", "X"}}, char(0xAC), "ab (x"},
        {"every delimiter ends a name", "ab " + M + "T\tc " + M + "T\rd " + M + "T)e " + M + "T\\f",
         {{"T", "1"}}, char(0xAC), "ab 1\tc 1\rd 1)e 1\\f"},
        {"names compare case-sensitively", "ab " + M + "tok ", {{"TOK", "X"}}, char(0xAC), "ab  "},
        {"512-character name drops the marker", "ab " + M + longName + " z", {{longName.c_str(), "X"}}, char(0xAC),
         "ab " + longName + " z"},
        {"511-character name is looked up", "ab " + M + name511 + " z", {{name511.c_str(), "X"}}, char(0xAC),
         "ab X z"},
        {"empty source", "", {{"TOK", "X"}}, char(0xAC), ""},
    };
    for (const TokenCase& tc : cases)
        EXPECT_EQ(Substitute(tc), tc.expected) << tc.pcWhat;
}

TEST(OvShaderTokenTest, OutputGrowsPastTheFixedBufferSize)
{
    // Two insertions of 150000 characters plus five literal ones give 300005, so the output has to
    // grow while substituting.
    const std::string big(150000, 'x');
    const std::string source = "ab " + M + "BIG;" + M + "BIG\n";
    ShaderTokenEntry entry;
    entry.Set("BIG", big.c_str());
    OvString out;
    SubstituteShaderTokens(&entry, 1, char(0xAC), char(0xAC), source.c_str(), out);
    EXPECT_EQ(std::string(out.GetCString()), "ab " + big + ";" + big + "\n");
}

TEST(OvShaderTokenTest, HashIsShiftXorOverSignedBytes)
{
    EXPECT_EQ(ShaderTokenHash(""), 0u);
    EXPECT_EQ(ShaderTokenHash("A"), 0x41u);
    // For each byte the hash is shifted left by one and xored with the byte: 0x41 becomes 0x82,
    // and 0x82 xor 0x42 is 0xC0.
    EXPECT_EQ(ShaderTokenHash("AB"), (0x41u << 1) ^ 0x42u);
    // A byte above 0x7F is sign-extended before the xor.
    const char acHigh[] = {char(0x80), 0};
    EXPECT_EQ(ShaderTokenHash(acHigh), 0xFFFFFF80u);
    const char acTwo[] = {'A', char(0xFF), 0};
    // The byte 0xFF is extended to 0xFFFFFFFF, so the xor flips all the bits of 0x82 and gives
    // 0xFFFFFF7D.
    EXPECT_EQ(ShaderTokenHash(acTwo), (0x41u << 1) ^ 0xFFFFFFFFu);
    ShaderTokenEntry entry;
    entry.Set("OV_TOKEN_VS_FOG", "x");
    EXPECT_EQ(entry.m_uiHash, ShaderTokenHash("OV_TOKEN_VS_FOG"));
}
