/*
 * Defines the virtual destructor, so handles can be deleted through the base.
 */
#include "runtime/OvFileHandleBase.h"

OvFileHandleBase::~OvFileHandleBase() = default;
