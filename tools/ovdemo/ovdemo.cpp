// ovdemo: writes the demo episode (the act, its project, its level image and the
// cache programs it draws with) below a folder: "ovdemo <folder>" makes
// "<folder>/Data/...". The build runs it into the build folder, beside the program.
#include <cstdio>
#include <string>

#include "tools/demo/OvDemoEpisode.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: ovdemo <folder that holds Data>\n");
        return 2;
    }
    std::string error;
    if (!OvWriteDemoEpisode(argv[1], &error))
    {
        std::fprintf(stderr, "ovdemo: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
