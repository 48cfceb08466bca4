#pragma once
// OvDeviceState: the OpenGL device layer every back-end Part uses. Program
// parameters are staged in two static arrays and reach OpenGL in merged
// contiguous ranges when a draw flushes them; the viewport is kept in memory; a
// 2D texture is bound to a unit; the initial OpenGL state with a default program
// pair is set up once after the context exists; the render thread is recorded;
// the OpenGL version is probed; and the trace and check hooks (empty here) mark
// the places where a diagnostic build would look.
//
// Staging arrays: VertexProgramParameters (256 registers: 0-83 go out as vertex
// environment parameters 0-83, 84-255 as vertex local parameters 0-171) and
// FragmentProgramParameters (33 fragment environment registers). A writer copies
// its registers and records them in the array's dirty-range list; a range that
// starts where the list's last range ends extends it. A list holds 1024 ranges;
// a writer that finds it full flushes it first, so nothing is lost or overrun.
//
// Ownership: static state for the whole run. Thread: the main thread, which owns
// the context (CaptureRenderThread records which one that is).
// Errors: a register range outside its array is a programmer error; a default
// program that OpenGL rejects is reported by printing OpenGL's program error
// string to the error stream.
#include <cstdint>

inline constexpr uint32_t OV_VERTEX_PROGRAM_REGISTERS = 256;
inline constexpr uint32_t OV_VERTEX_ENV_REGISTERS = 84;      // 0-83; the rest are locals 0-171
inline constexpr uint32_t OV_FRAGMENT_PROGRAM_REGISTERS = 33;
inline constexpr uint32_t OV_DIRTY_RANGE_CAPACITY = 1024;

struct OvParameterRange
{
    uint32_t m_uiFirst;   // first register
    uint32_t m_uiCount;   // registers
};

// A list of merged dirty ranges of one staging array.
struct OvDirtyRangeList
{
    OvParameterRange m_aRanges[OV_DIRTY_RANGE_CAPACITY];
    uint32_t m_uiCount;
};

extern float VertexProgramParameters[OV_VERTEX_PROGRAM_REGISTERS][4];
extern float FragmentProgramParameters[OV_FRAGMENT_PROGRAM_REGISTERS][4];
extern OvDirtyRangeList VertexProgramDirtyRanges;
extern OvDirtyRangeList FragmentProgramDirtyRanges;

// Records registers [first, first + count) of the vertex (fragment) array as
// dirty: the last range grows when it ends exactly at first, else a range is
// appended (a full list is flushed first).
void MarkVertexProgramParametersDirty(uint32_t uiFirst, uint32_t uiCount);
void MarkFragmentProgramParametersDirty(uint32_t uiFirst, uint32_t uiCount);
// Copies count registers (4 floats each) into the array at first and marks them.
void StageVertexProgramParameters(uint32_t uiFirst, uint32_t uiCount, const float* pfValues);
void StageFragmentProgramParameters(uint32_t uiFirst, uint32_t uiCount, const float* pfValues);

// 3D draws: the camera's projection puts its +Y at negative clip y (the virtual
// screen's y runs down), while OpenGL puts positive clip y at the top of the
// viewport and the 2D screen mapping keeps the virtual top there. So every
// clip-space matrix of a 3D draw (world x view x projection in 1-4, the camera's
// view x projection in 45-48) reaches OpenGL with its y column negated, and the
// front face turns clockwise with it (SetFaceWinding3D), so culling and the
// mirrored material bit keep the faces they name. The staging array holds the
// negated values: the programs and the screen-space lookups derived from the
// clip position all see OpenGL's orientation, and render targets keep the one
// orientation the 2D mapping gives them.
inline constexpr uint32_t OV_CLIP_MATRIX_FIRST_REGISTERS[2] = {1, 45};
// StageVertexProgramParameters for a 3D draw's registers: a register inside one
// of the clip-space matrices goes in with its y component negated.
void Stage3DVertexProgramParameters(uint32_t uiFirst, uint32_t uiCount, const float* pfValues);
// The front face: clockwise for 3D draws (their clip y is negated), OpenGL's
// anticlockwise for 2D ones.
void SetFaceWinding3D(bool b3D);

// Sends every range of the list in order; a range goes out whole by the kind of
// its first register. With bClear the list is emptied afterwards.
void FlushVertexProgramParameters(OvDirtyRangeList* pList, bool bClear);
void FlushFragmentProgramParameters(OvDirtyRangeList* pList, bool bClear);

// Stores the rectangle (x, y, width, height) and sets the OpenGL viewport with
// each value truncated to an integer.
void SetViewport(const float* pfRect);
// The rectangle the last SetViewport stored (zeros at start).
const float* GetViewport();

// Makes the unit active and binds the 2D texture name on it.
void BindTextureUnit(uint32_t uiUnit, uint32_t uiName);

// The initial OpenGL state with the default program pair; once after the context
// exists (the window layer when it binds the back buffer).
void InitGLState();
// The names of the default programs InitGLState made (0 before).
uint32_t GetDefaultVertexProgram();
uint32_t GetDefaultFragmentProgram();
// The default programs' texts as InitGLState hands them to OpenGL.
const char* GetDefaultVertexProgramText();
const char* GetDefaultFragmentProgramText();

// Zeroes both staging arrays (not the dirty lists or the viewport).
void ResetGLStateCache();

// Records the calling thread as the render thread the first time it runs.
void CaptureRenderThread();
// True once a render thread was recorded and it is the calling thread.
bool IsRenderThread();

// The leading number of an OpenGL version text read as the "C" locale reads it,
// truncated (2.1 gives 2); 0 for a null text or one without a leading number.
int32_t ParseOpenGLMajorVersion(const char* pcVersion);
// The major version of the OpenGL of a probe context made with the default pixel
// format (the platform's strings query); 0 when there is none.
int32_t GetOpenGLMajorVersion();

// Hooks the back-end calls around its OpenGL work; empty in this back-end.
void CheckGLError();
void GLDebugLog(uint32_t uiLevel, const char* pcFormat, ...);
void FramebufferBoundHook();
void EndRenderTargetHook();
void EndFrameHook();
