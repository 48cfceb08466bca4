/*
 * Hands out one function-local static record, constructed on the first call.
 */
#include "render/gl/OvCurrentMaterial.h"

OvCurrentMaterial& OvGetCurrentMaterial()
{
    static OvCurrentMaterial s_Current;
    return s_Current;
}
