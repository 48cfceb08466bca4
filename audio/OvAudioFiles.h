#pragma once
// How audio finds its files: the file manager's open and exists tests, and the
// choice of file for an authored sound name (its extension replaced, ".ogg" tried
// before ".wav"; pack files before the disk, as the file manager answers).
//
// Thread: any; the file manager's lookups may run from any thread.
// Errors: null or false when no file manager is there or no file exists.
#include "core/OvString.h"

class OvFile;
class OvFileManagerBase;

enum class OvAudioFileKind
{
    None,
    Ogg,
    Wav,
};

// The application's cached file manager, else the file manager's singleton.
OvFileManagerBase* OvGetAudioFileManager();
// A file to read (pack first, then the disk), or null.
OvFile* OvOpenAudioFile(const char* pcName);
// The authored name without its extension: the text before the last '.' that
// comes after the last '/' or '\'; the whole name when there is no such '.'.
OvString OvCutAudioExtension(const char* pcName);
// The file to play for an authored name: the name with ".ogg" when that exists,
// else with ".wav" when that exists, else None (rChosen left empty).
OvAudioFileKind OvChooseAudioFile(const char* pcName, OvString& rChosen);
