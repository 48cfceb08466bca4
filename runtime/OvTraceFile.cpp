/*
 * Defines the destructor, the one member not defined inline.
 */
#include "runtime/OvTraceFile.h"

OvTraceFile::~OvTraceFile() = default;
