/*
 * Carries the program's arguments into the application and converts them between an argument array
 * and one line of text. PlatformMain and ParseEngineCommandLine work on argc and argv, while
 * OvJoinCommandLine and OvTokeniseCommandLine are plain text helpers that share no state with
 * them.
 */
#include "runtime/OvCommandLine.h"

#include <cstring>

#include "core/OvStringArray.h"
#include "runtime/OvApp.h"

int g_iKeptArgc = 0;
char** g_ppcKeptArgv = nullptr;

int PlatformMain(int argc, char** argv, OvPlatformApplicationMain pfnMain)
{
    g_iKeptArgc = argc;
    g_ppcKeptArgv = argv;
    return pfnMain ? pfnMain(argc, argv) : 0;
}

int ParseEngineCommandLine(int argc, char** argv)
{
    OvApp* pApp = OvGetApp();
    if (!pApp)
        return 0;
    pApp->m_bWindowed = 0;
    for (int i = 0; i < argc; ++i)
    {
        const char* pcArgument = argv ? argv[i] : nullptr;
        if (!pcArgument)
            continue;
        if (std::strcmp(pcArgument, "-windowed") == 0)
        {
            pApp->m_bWindowed = 1;
        }
        else if (std::strcmp(pcArgument, "-viewer") == 0)
        {
            pApp->m_bViewerMode = 1;
        }
        else if (std::strcmp(pcArgument, "-f") == 0)
        {
            // A final "-f" names nothing and is ignored.
            if (i + 1 < argc)
            {
                // The next argument is consumed whatever it looks like: "-f -windowed" makes
                // "-windowed" the start file and does not set the windowed flag.
                ++i;
                pApp->m_StartFile = argv[i];
            }
        }
    }
    pApp->SetCommandLine(argc, argv);
    return 1;
}

OvString OvJoinCommandLine(int argc, char** argv)
{
    // A growing string: however long the command line, nothing is cut or overrun.
    OvString line;
    for (int i = 0; i < argc; ++i)
    {
        if (argv && argv[i])
            line.AppendCString(argv[i]);
        // The blank also follows the last argument, so "game" and "-viewer" give "game -viewer "
        // with a trailing blank.
        line.AppendChar(' ');
    }
    return line;
}

void OvTokeniseCommandLine(const char* pcText, OvStringArray& rArguments)
{
    if (!pcText)
        return;
    OvString word;
    bool bQuoted = false;
    auto EndWord = [&]() {
        if (!word.IsEmpty())
            rArguments.Add(word);
        word = OvString();
    };
    for (const char* pc = pcText; *pc; ++pc)
    {
        const char c = *pc;
        if (bQuoted)
        {
            if (c == '"')
            {
                bQuoted = false;
                // The closing quote ends the word even without a blank after it: "a"b gives the
                // two words a and b.
                EndWord();
            }
            else
            {
                word.AppendChar(c);
            }
        }
        else if (c == ' ' || c == '\t')
        {
            EndWord();
        }
        else if (c == '"' && word.IsEmpty())
        {
            bQuoted = true;
        }
        else
        {
            word.AppendChar(c);
        }
    }
    // Text that ends without a separator, or inside an open quote, still has its last word pending
    // here.
    EndWord();
}
