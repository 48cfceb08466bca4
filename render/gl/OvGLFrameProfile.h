#pragma once
// The OpenGL side of the frame's measuring mode (render/OvFrameProfile.h): the
// finish it waits with, and draw-call wrappers in the entry-point table that
// count each call and its triangles. Installing again after the context (and
// so the table) was made anew puts the wrappers back; with the mode off it
// does nothing.
//
// Thread: the main thread, which owns the context. Errors: none; without a
// loaded table nothing is installed.
void OvGLFrameProfileInstall();
