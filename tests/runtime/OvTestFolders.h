#pragma once
// Shared fixtures of the runtime tests: a fresh temporary working folder per test,
// and environment variables set for one scope.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <stdlib.h>

// Runs each test inside a fresh temporary folder, the working folder for its
// duration; the folder and everything in it go at the end.
class OvTempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char acTemplate[] = "/tmp/ov_test_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(acTemplate));
        m_Root = acTemplate;
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(m_Root);
    }
    void TearDown() override
    {
        std::filesystem::current_path(m_Previous);
        std::filesystem::remove_all(m_Root);
    }

    std::filesystem::path m_Root;
    std::filesystem::path m_Previous;
};

// Sets or unsets environment variables for one scope and puts them back after.
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const char* pcName, const char* pcValue) { Set(pcName, pcValue); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void Set(const char* pcName, const char* pcValue)
    {
        const char* pcOld = std::getenv(pcName);
        m_Saved.push_back({pcName, pcOld ? std::optional<std::string>(pcOld) : std::nullopt});
        if (pcValue)
            setenv(pcName, pcValue, 1);
        else
            unsetenv(pcName);
    }
    ~ScopedEnvironment()
    {
        for (auto it = m_Saved.rbegin(); it != m_Saved.rend(); ++it)
        {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_Saved;
};
