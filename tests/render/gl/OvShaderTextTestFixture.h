#pragma once
// The base of the shader-text tests: the material manager's normal- and gloss-map
// switches on for each test (and put back after it), descriptions and keys made
// from a list of key words, searches in the generated text, and the comparison
// with the hand-written expectation files.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "core/OvTestApplication.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvShaderBuildDesc.h"
#include "render/gl/OvShaderFrag.h"

// Whitespace runs become one blank (none at either end of a line); empty lines and
// lines that are only a comment are dropped. Generated text and expectation files
// are compared in this form: their whitespace and comment lines are free.
inline std::string NormaliseShaderText(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    std::string out;
    while (std::getline(in, line))
    {
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line.compare(first, 2, "//") == 0)
            continue;
        bool bSpace = false;
        std::string norm;
        for (size_t i = first; i < line.size(); ++i)
        {
            const char c = line[i];
            if (c == ' ' || c == '\t' || c == '\r')
            {
                bSpace = true;
                continue;
            }
            if (bSpace && !norm.empty())
                norm += ' ';
            bSpace = false;
            norm += c;
        }
        out += norm + "\n";
    }
    return out;
}

// The text of an expectation file under shader_expect beside this header, or
// "" when it cannot be read.
inline std::string ReadShaderExpectation(const char* pcFile)
{
    std::ifstream file(std::string(OV_SOURCE_DIR) + "/tests/render/gl/shader_expect/" + pcFile);
    if (!file.good())
        return std::string();
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class ShaderTextTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        m_pMaterials = OvMaterialManager::Get();
        ASSERT_NE(m_pMaterials, nullptr);
        m_uiSavedNormal = m_pMaterials->m_uiEnableNormalMaps;
        m_uiSavedGloss = m_pMaterials->m_uiEnableGlossMaps;
        m_pMaterials->m_uiEnableNormalMaps = 1;
        m_pMaterials->m_uiEnableGlossMaps = 1;
    }
    void TearDown() override
    {
        m_pMaterials->m_uiEnableNormalMaps = m_uiSavedNormal;
        m_pMaterials->m_uiEnableGlossMaps = m_uiSavedGloss;
    }

    // The eight key words: the listed ones first, the rest 0.
    static void FillKey(uint32_t* puiKey, std::initializer_list<uint32_t> words)
    {
        uint32_t i = 0;
        for (uint32_t w : words)
            puiKey[i++] = w;
        for (; i < 8; ++i)
            puiKey[i] = 0;
    }
    static HLSLBuilder::ShaderBuildDesc Desc(std::initializer_list<uint32_t> words)
    {
        uint32_t auiKey[8];
        FillKey(auiKey, words);
        HLSLBuilder::ShaderBuildDesc desc;
        desc.InitFromKey(auiKey);
        return desc;
    }
    // The text one emitter writes for a description.
    template <typename F>
    static std::string Emit(F emitter, const HLSLBuilder::ShaderBuildDesc& desc)
    {
        HLSLBuilder::SizedShaderFrag<51200u> frag;
        emitter(frag, desc);
        return frag.GetText();
    }
    static bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    OvMaterialManager* m_pMaterials = nullptr;
    uint32_t m_uiSavedNormal = 1;
    uint32_t m_uiSavedGloss = 1;
};
