/*
 * Defines the defaulted constructor and destructor; starting values come from member initialisers.
 */
#include "runtime/OvAppBase.h"

OvAppBase::OvAppBase() = default;

OvAppBase::~OvAppBase() = default;
