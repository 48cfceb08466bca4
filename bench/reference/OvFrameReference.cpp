// The frame-cost benchmark's yardstick: a bare SDL2 + OpenGL program that draws,
// each frame, a given number of draw calls holding a given number of triangles
// with one trivial program (a position in, one constant colour out), into a
// window of the demo's size, and swaps. Its triangles tile the window once, as a
// scene's opaque surfaces roughly do.
//
//   ov_frame_reference <draw calls> <triangles> <frames> [<width> <height>]
//
// Prints "Reference: <ms> ms a frame" over the frames after ten warm-up frames.
// Errors (no display, no GL 2) go to the error stream with exit status 1.
#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// Turns three counts from the command line into one average frame time. main sets up a window,
// context and entry points in that order, uploads the grid from TileTriangles once, then runs a
// single timed loop over it. No vertex data is sent after that upload, so a frame costs a clear,
// one uniform and one draw per call, and the swap. A setup step that fails prints its reason and
// returns 1 before any time is printed.
constexpr int WARM_UP_FRAMES = 10;

const char* const VERTEX_SOURCE =
    "#version 120\n"
    "attribute vec2 a_Position;\n"
    "void main() { gl_Position = vec4(a_Position, 0.0, 1.0); }\n";
const char* const FRAGMENT_SOURCE =
    "#version 120\n"
    "uniform vec4 u_Colour;\n"
    "void main() { gl_FragColor = u_Colour; }\n";

// Looks a function up by name and casts it to the given pointer type. The name and the type must
// belong together, since the cast hides a mismatch from the compiler.
template <typename T>
T Entry(const char* pcName)
{
    return reinterpret_cast<T>(SDL_GL_GetProcAddress(pcName));
}

// The member initialisers do the loading, so constructing one is the whole load. It has to happen
// while a GL context is current.
struct GL2
{
    PFNGLCREATESHADERPROC CreateShader = Entry<PFNGLCREATESHADERPROC>("glCreateShader");
    PFNGLSHADERSOURCEPROC ShaderSource = Entry<PFNGLSHADERSOURCEPROC>("glShaderSource");
    PFNGLCOMPILESHADERPROC CompileShader = Entry<PFNGLCOMPILESHADERPROC>("glCompileShader");
    PFNGLCREATEPROGRAMPROC CreateProgram = Entry<PFNGLCREATEPROGRAMPROC>("glCreateProgram");
    PFNGLATTACHSHADERPROC AttachShader = Entry<PFNGLATTACHSHADERPROC>("glAttachShader");
    PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation = Entry<PFNGLBINDATTRIBLOCATIONPROC>("glBindAttribLocation");
    PFNGLLINKPROGRAMPROC LinkProgram = Entry<PFNGLLINKPROGRAMPROC>("glLinkProgram");
    PFNGLGETPROGRAMIVPROC GetProgramiv = Entry<PFNGLGETPROGRAMIVPROC>("glGetProgramiv");
    PFNGLUSEPROGRAMPROC UseProgram = Entry<PFNGLUSEPROGRAMPROC>("glUseProgram");
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = Entry<PFNGLGETUNIFORMLOCATIONPROC>("glGetUniformLocation");
    PFNGLUNIFORM4FPROC Uniform4f = Entry<PFNGLUNIFORM4FPROC>("glUniform4f");
    PFNGLGENBUFFERSPROC GenBuffers = Entry<PFNGLGENBUFFERSPROC>("glGenBuffers");
    PFNGLBINDBUFFERPROC BindBuffer = Entry<PFNGLBINDBUFFERPROC>("glBindBuffer");
    PFNGLBUFFERDATAPROC BufferData = Entry<PFNGLBUFFERDATAPROC>("glBufferData");
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray =
        Entry<PFNGLENABLEVERTEXATTRIBARRAYPROC>("glEnableVertexAttribArray");
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer = Entry<PFNGLVERTEXATTRIBPOINTERPROC>("glVertexAttribPointer");

    // True only when no pointer is null; an entry point added above belongs in this test too.
    bool Complete() const
    {
        return CreateShader && ShaderSource && CompileShader && CreateProgram && AttachShader && BindAttribLocation &&
               LinkProgram && GetProgramiv && UseProgram && GetUniformLocation && Uniform4f && GenBuffers &&
               BindBuffer && BufferData && EnableVertexAttribArray && VertexAttribPointer;
    }
};

// Triangles tiling the clip square in a grid of cells (two triangles a cell),
// at least uiTriangles of them; the draws take the first uiTriangles in order.
std::vector<float> TileTriangles(long lTriangles)
{
    // Two triangles fill a cell, so an odd count rounds up. For 1000 triangles this gives 500
    // cells, 23 columns (22 * 22 = 484 is too few) and 22 rows: 506 cells, or 1012 triangles, of
    // which the draws use 1000.
    const long lCells = (lTriangles + 1) / 2;
    long lColumns = 1;
    while (lColumns * lColumns < lCells)
        ++lColumns;
    const long lRows = (lCells + lColumns - 1) / lColumns;
    std::vector<float> vertices;
    vertices.reserve(size_t(lCells) * 12);
    for (long r = 0; r < lRows; ++r)
    {
        for (long c = 0; c < lColumns; ++c)
        {
            const float x0 = -1.0f + 2.0f * float(c) / float(lColumns);
            // The right edge is the same expression the next column uses for its left edge, so
            // neighbouring cells share exact coordinates and leave no cracks.
            const float x1 = -1.0f + 2.0f * float(c + 1) / float(lColumns);
            const float y0 = -1.0f + 2.0f * float(r) / float(lRows);
            const float y1 = -1.0f + 2.0f * float(r + 1) / float(lRows);
            const float cell[12] = {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1};
            vertices.insert(vertices.end(), cell, cell + 12);
        }
    }
    return vertices;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr, "usage: %s <draw calls> <triangles> <frames> [<width> <height>]\n", argv[0]);
        return 1;
    }
    const long lCalls = std::max(1L, std::strtol(argv[1], nullptr, 10));
    // Raised to the number of calls so that each call has at least one triangle to draw.
    const long lTriangles = std::max(lCalls, std::strtol(argv[2], nullptr, 10));
    const long lFrames = std::max(1L, std::strtol(argv[3], nullptr, 10));
    // The size is taken only when both numbers are given; a width alone leaves 1280 x 720.
    const int iWidth = argc > 5 ? std::atoi(argv[4]) : 1280;
    const int iHeight = argc > 5 ? std::atoi(argv[5]) : 720;

    if (SDL_Init(SDL_INIT_VIDEO) != 0)
    {
        std::fprintf(stderr, "Reference: no video: %s\n", SDL_GetError());
        return 1;
    }
    // These attributes only affect a window and context created afterwards.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* pWindow = SDL_CreateWindow("ov_frame_reference", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                           iWidth, iHeight, SDL_WINDOW_OPENGL);
    SDL_GLContext context = pWindow ? SDL_GL_CreateContext(pWindow) : nullptr;
    if (!context)
    {
        std::fprintf(stderr, "Reference: no OpenGL window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    // Without this the swap could wait for the display's refresh, and the result would measure the
    // refresh rate instead of the drawing.
    SDL_GL_SetSwapInterval(0);
    const GL2 gl;
    if (!gl.Complete())
    {
        std::fprintf(stderr, "Reference: OpenGL 2 entry points missing\n");
        SDL_Quit();
        return 1;
    }

    const GLuint uiVertex = gl.CreateShader(GL_VERTEX_SHADER);
    gl.ShaderSource(uiVertex, 1, &VERTEX_SOURCE, nullptr);
    gl.CompileShader(uiVertex);
    const GLuint uiFragment = gl.CreateShader(GL_FRAGMENT_SHADER);
    gl.ShaderSource(uiFragment, 1, &FRAGMENT_SOURCE, nullptr);
    gl.CompileShader(uiFragment);
    const GLuint uiProgram = gl.CreateProgram();
    gl.AttachShader(uiProgram, uiVertex);
    gl.AttachShader(uiProgram, uiFragment);
    // A binding takes effect at the next link, so it comes before LinkProgram. Location 0 is the
    // one the vertex array below uses.
    gl.BindAttribLocation(uiProgram, 0, "a_Position");
    gl.LinkProgram(uiProgram);
    GLint iLinked = 0;
    gl.GetProgramiv(uiProgram, GL_LINK_STATUS, &iLinked);
    // Also catches a shader that did not compile, because a program holding one cannot link.
    if (!iLinked)
    {
        std::fprintf(stderr, "Reference: the trivial program does not link\n");
        SDL_Quit();
        return 1;
    }
    gl.UseProgram(uiProgram);
    const GLint iColour = gl.GetUniformLocation(uiProgram, "u_Colour");

    const std::vector<float> vertices = TileTriangles(lTriangles);
    GLuint uiBuffer = 0;
    gl.GenBuffers(1, &uiBuffer);
    gl.BindBuffer(GL_ARRAY_BUFFER, uiBuffer);
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
    gl.EnableVertexAttribArray(0);
    // Reads from the buffer bound above: two floats a vertex, tightly packed, from offset 0.
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glViewport(0, 0, iWidth, iHeight);
    glEnable(GL_DEPTH_TEST);

    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now();
    for (long lFrame = 0; lFrame < WARM_UP_FRAMES + lFrames; ++lFrame)
    {
        // Waits for the warm-up frames to finish before the clock restarts, so their queued work
        // is not charged to the counted ones.
        if (lFrame == WARM_UP_FRAMES)
        {
            glFinish();
            start = Clock::now();
        }
        SDL_Event event;
        // Events are taken off the queue and dropped; the loop ends by frame count alone.
        while (SDL_PollEvent(&event))
        {
        }
        glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
        // The depth clear is needed for drawing at all: every triangle lies at the same depth, and
        // the default less-than test would reject the next frame's against the last one's.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The triangles shared out over the calls, the first calls taking the rest.
        long lFirst = 0;
        for (long lCall = 0; lCall < lCalls; ++lCall)
        {
            // 10 triangles over 4 calls give 3, 3, 2 and 2, starting at triangles 0, 3, 6 and 8.
            // The counts always add up to lTriangles.
            const long lCount = lTriangles / lCalls + (lCall < lTriangles % lCalls ? 1 : 0);
            // A new colour before each draw puts a small state change between calls; the pattern
            // repeats after 35 calls.
            gl.Uniform4f(iColour, float(lCall % 7) / 7.0f, float(lCall % 5) / 5.0f, 0.5f, 1.0f);
            glDrawArrays(GL_TRIANGLES, GLint(lFirst * 3), GLsizei(lCount * 3));
            lFirst += lCount;
        }
        SDL_GL_SwapWindow(pWindow);
    }
    // Swapping may return before the driver is done, so the remaining work is waited for and
    // counted.
    glFinish();
    const double dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    // RunReference in the frame-cost benchmark scans for this wording, so the two must change
    // together.
    std::printf("Reference: %.3f ms a frame\n", 1000.0 * dSeconds / double(lFrames));
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(pWindow);
    SDL_Quit();
    return 0;
}
