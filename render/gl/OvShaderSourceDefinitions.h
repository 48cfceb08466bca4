#pragma once
// The nine shader definition classes of the source builder and their static
// objects, for the shader definition tables.
#include "render/gl/OvShader_Default.h"
#include "render/gl/OvShader_Default3D.h"
#include "render/gl/OvShader_Landscape.h"
#include "render/gl/OvShader_NrmGloss_CustomCarPaint.h"
#include "render/gl/OvShader_Ocean.h"
#include "render/gl/OvShader_ProjectionPaint.h"
#include "render/gl/OvShader_Projector_Default3D.h"
#include "render/gl/OvShader_Refract.h"
#include "render/gl/OvShader_Water.h"
