// Entry point of the starwake executable.
#include <cstdio>

#include "OvBuildId.h"

int main(int argc, char** argv)
{
    std::printf("Build ID: %s\n", OV_BUILD_ID);
    return 0;
}
