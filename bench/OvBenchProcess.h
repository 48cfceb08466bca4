#pragma once
// The benchmarks that time a whole program: run a shell command and hand each
// line it prints to the caller. Answers false when the command could not start.
#include <cstdio>
#include <string>

template <typename OnLine>
bool OvBenchReadLines(const std::string& command, OnLine onLine)
{
    FILE* pPipe = popen(command.c_str(), "r");
    if (!pPipe)
        return false;
    char acLine[512];
    while (std::fgets(acLine, sizeof(acLine), pPipe))
        onLine(static_cast<const char*>(acLine));
    pclose(pPipe);
    return true;
}
