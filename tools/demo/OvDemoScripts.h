#pragma once
// OvDemoScripts: the act's own scripts. The intro (each act's line, the
// player's stealth area, the accumulation switch, the opening fade and
// letterbox, then the objectives' notices) at kDemoIntroScriptFile, and the
// examine box's dialogue choice at kDemoExamineScriptFile.
//
// Ownership: plain functions. Thread: any. Errors: false with a message naming the file.
#include <filesystem>
#include <string>

bool OvDemoWriteActScripts(const std::filesystem::path& root, std::string& rError);
