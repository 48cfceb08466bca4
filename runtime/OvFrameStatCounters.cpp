/*
 * Defines the shared frame statistics block, all zero before any dynamic initialiser runs.
 */
#include "runtime/OvFrameStatCounters.h"

OvFrameStatBlock OvFrameStatCounters = {};
