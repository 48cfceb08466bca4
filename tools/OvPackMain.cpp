// ovpack: writes a definition image from a description, or lists what an image holds.
//
//   ovpack write <description> <image.Epc>
//   ovpack dump <image.Epc>
//   ovpack collmesh <mesh.txt> <image.Epc>    (a collision mesh from its text form)
//   ovpack collmesh-dump <image.Epc>          (lists the collision meshes of an image)
//   ovpack navmesh <mesh.txt> <image.Epc>     (a navigation mesh from the same text form)
//   ovpack navmesh-dump <image.Epc>           (lists the navigation meshes of an image)
//   ovpack anim-dump <image.Epc>              (lists the animation streams and rigs of an image)
//   ovpack ui-write <description> <path>      (a UI package: <path>.dat, .rel, .gpu)
//   ovpack ui-dump <path>                     (lists the chunks and relocations of a UI package)
//   ovpack cutscene <cutscene.txt> <image.Epc> (a cut-scene file from its text form)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/pack/OvImageDump.h"
#include "tools/pack/OvImageWriter.h"
#include "tools/pack/OvPackAnim.h"
#include "tools/pack/OvPackCollisionMesh.h"
#include "tools/pack/OvPackCutScene.h"
#include "tools/pack/OvPackDescription.h"
#include "tools/pack/OvPackNavMesh.h"
#include "tools/pack/OvUiPackageDescription.h"
#include "tools/pack/OvUiPackageDump.h"
#include "tools/pack/OvUiPackageWriter.h"

namespace
{
int Usage()
{
    std::fprintf(stderr,
                 "usage: ovpack write <description> <image.Epc>\n"
                 "       ovpack dump <image.Epc>\n"
                 "       ovpack collmesh <mesh.txt> <image.Epc>\n"
                 "       ovpack collmesh-dump <image.Epc>\n"
                 "       ovpack navmesh <mesh.txt> <image.Epc>\n"
                 "       ovpack navmesh-dump <image.Epc>\n"
                 "       ovpack anim-dump <image.Epc>\n"
                 "       ovpack ui-write <description> <path>\n"
                 "       ovpack ui-dump <path>\n"
                 "       ovpack cutscene <cutscene.txt> <image.Epc>\n");
    return 2;
}

// The whole of a text file; false (and said on stderr) when it cannot be opened.
bool ReadTextFile(const char* pcPath, std::string& rText)
{
    std::ifstream in(pcPath, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "ovpack: cannot read %s\n", pcPath);
        return false;
    }
    rText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Writes the image; answers the tool's exit status.
int WriteImageFile(OvImageWriter& rWriter, const char* pcPath)
{
    if (!rWriter.WriteFile(pcPath))
    {
        std::fprintf(stderr, "ovpack: %s\n", rWriter.GetError().c_str());
        return 1;
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "ui-write") == 0)
    {
        std::string text;
        if (!ReadTextFile(argv[2], text))
            return 1;
        OvUiPackageWriter writer;
        std::string error;
        if (!OvParseUiPackageDescription(text, writer, error) || !writer.WriteFiles(argv[3], error))
        {
            std::fprintf(stderr, "ovpack: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "ui-dump") == 0)
    {
        std::string listing;
        if (!OvUiDumpPackage(argv[2], listing))
        {
            std::fprintf(stderr, "ovpack: cannot read %s.dat\n", argv[2]);
            return 1;
        }
        std::fputs(listing.c_str(), stdout);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0)
    {
        std::string listing;
        if (!OvDumpImageFile(argv[2], listing))
        {
            std::fprintf(stderr, "ovpack: cannot read %s\n", argv[2]);
            return 1;
        }
        std::fputs(listing.c_str(), stdout);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "write") == 0)
    {
        std::string text;
        if (!ReadTextFile(argv[2], text))
            return 1;
        OvImageWriter writer;
        std::string error;
        if (!OvParsePackDescription(text, writer, error))
        {
            std::fprintf(stderr, "ovpack: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        return WriteImageFile(writer, argv[3]);
    }
    if (argc == 4 && std::strcmp(argv[1], "cutscene") == 0)
    {
        std::string text;
        if (!ReadTextFile(argv[2], text))
            return 1;
        std::vector<OvPackCutSceneNode> nodes;
        std::vector<std::string> movies;
        std::string error;
        OvImageWriter writer;
        if (!OvPackParseCutScene(text, nodes, movies, error) || !OvPackAddCutScene(writer, nodes, nullptr, error))
        {
            std::fprintf(stderr, "ovpack: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        for (const std::string& movie : movies)
            writer.AddHeader(OvPackMovieHeader(movie));
        return WriteImageFile(writer, argv[3]);
    }
    const bool bNav = argc >= 2 && std::strncmp(argv[1], "navmesh", 7) == 0;
    if (argc == 4 && (std::strcmp(argv[1], "collmesh") == 0 || std::strcmp(argv[1], "navmesh") == 0))
    {
        std::string text;
        if (!ReadTextFile(argv[2], text))
            return 1;
        OvPackNavMeshInput input;
        std::string error;
        OvImageWriter writer;
        if (!OvPackParseCollisionMeshText(text, input.m_Mesh, error) ||
            !(bNav ? OvPackAddNavMesh(writer, input, nullptr, error)
                   : OvPackAddCollisionMesh(writer, input.m_Mesh, nullptr, error)))
        {
            std::fprintf(stderr, "ovpack: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        return WriteImageFile(writer, argv[3]);
    }
    const bool bCollisionDump = argc == 3 && std::strcmp(argv[1], "collmesh-dump") == 0;
    const bool bNavDump = argc == 3 && std::strcmp(argv[1], "navmesh-dump") == 0;
    const bool bAnimDump = argc == 3 && std::strcmp(argv[1], "anim-dump") == 0;
    if (bCollisionDump || bNavDump || bAnimDump)
    {
        std::ifstream in(argv[2], std::ios::binary);
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string listing;
        if (!in.good() && file.empty())
        {
            std::fprintf(stderr, "ovpack: cannot read %s\n", argv[2]);
            return 1;
        }
        const bool bFound = bCollisionDump ? OvPackDumpCollisionMeshes(file, listing)
                            : bNavDump     ? OvPackDumpNavMeshes(file, listing)
                                           : OvPackDumpAnimation(file, listing);
        if (!bFound)
        {
            std::fprintf(stderr, "ovpack: %s holds no %s\n", argv[2],
                         bCollisionDump ? "collision mesh" : bNavDump ? "navigation mesh" : "animation stream or rig");
            return 1;
        }
        std::fputs(listing.c_str(), stdout);
        return 0;
    }
    return Usage();
}
