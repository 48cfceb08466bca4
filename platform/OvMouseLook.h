#pragma once
// Mouse look: in the room the camera turns with the pointer's motion, and the
// window system stops reporting motion once a free pointer reaches the
// window's edge. So a frame in which the player is in the room asks for mouse
// look (OvRequestMouseLook); the mouse's next Update holds the pointer (SDL's
// relative mode: the pointer stays hidden in the window and every move is
// reported as motion, however far it goes), and the first Update after a
// frame without the request gives the visible, absolute pointer back, so
// every menu, screen and game points and clicks as before.
//
// Thread: main thread. Errors: a platform that cannot hold the pointer keeps
// the free one; the refusal is logged once.
void OvRequestMouseLook();

// The platform's side (SDL): holds (1) or frees (0) the pointer. Answers 1
// while holding it.
void CocoaGame_SetMouseLook(int bOn);
int CocoaGame_IsMouseLook();
