#pragma once
// The program's arguments on their way into the application: the two kept
// globals, the engine's own switches ("-windowed", "-viewer", "-f" file), the
// joined command line and its split into words. The game's switches are read
// later from the application's argument list.
//
// Ownership: the kept arguments point at the program's argv, not copied.
// Thread: main thread. Errors: none; arguments that are not engine switches are
// left for the game.
#include "core/OvString.h"

class OvStringArray;

// The arguments kept by PlatformMain (0 and null until then).
extern int g_iKeptArgc;
extern char** g_ppcKeptArgv;

// Keeps argc and argv in the two globals and runs the platform's application
// main with them, answering what it answers. Until the platform shell exists the
// application main is the one the program passes in.
using OvPlatformApplicationMain = int (*)(int argc, char** argv);
int PlatformMain(int argc, char** argv, OvPlatformApplicationMain pfnMain);

// The engine switches, read into the installed application (windowed is
// cleared first), then the application's SetCommandLine. Returns 1; without an
// application it reads nothing and returns 0.
int ParseEngineCommandLine(int argc, char** argv);

// Every argument, the program's path included, followed by one blank. Null
// arguments count as empty texts.
OvString OvJoinCommandLine(int argc, char** argv);

// Splits the text into words and appends each to rArguments: blanks and tabs
// separate words; a double quote that opens a word quotes until the next double
// quote (which ends the word), inside a word it is an ordinary character; a quote
// never closed takes the rest; empty words are never appended. A null text
// appends nothing.
void OvTokeniseCommandLine(const char* pcText, OvStringArray& rArguments);
