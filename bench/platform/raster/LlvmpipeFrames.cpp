// The frame benchmarks' scenes through llvmpipe (OSMesa): depth-tested, vertex data in buffer
// objects, the frame timed to glFinish.
#define GL_GLEXT_PROTOTYPES 1
#include "LlvmpipeFrames.h"

#include "FrameScenes.h"

#include <BK_Root/KvRxSystemServices.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace FrameScenes;

namespace LlvmpipeFrames {

namespace {

// Draws the shared sphere and point cloud scenes with OpenGL into a plain memory buffer and times
// each frame. One context, made on first use, serves both scenes, so each function sets the camera
// and state it needs, uploads its data, draws one untimed frame, loops over clear, draw and
// glFinish, and then turns its arrays off again. Both scenes check that the context exists before
// their first GL call.
struct Context {
    OSMesaContext ctx = nullptr;
    std::vector<unsigned char> buffer;
    Context() {
        // llvmpipe sizes its pool from the machine's CPU count, which an affinity mask does
        // not lower: give it the CPUs this process may run on, as the software renderer takes.
        const std::string threads = std::to_string(kvUsableCpuCount());
        // The last argument 0 keeps a value already in the environment. This has to run before the
        // context is created, since llvmpipe reads the variable when it starts its threads.
        setenv("LP_NUM_THREADS", threads.c_str(), 0);
        // Zero-terminated pairs of name and value. The compatibility profile is needed because the
        // scenes use the fixed-function matrices, lighting and client arrays.
        const int attribs[] = {OSMESA_FORMAT,
                               OSMESA_RGBA,
                               OSMESA_DEPTH_BITS,
                               24,
                               OSMESA_PROFILE,
                               OSMESA_COMPAT_PROFILE,
                               0};
        ctx = OSMesaCreateContextAttribs(attribs, nullptr);
        // 1280 x 800 x 4 = 4,096,000 bytes. OSMesa draws straight into this memory, so the vector
        // must not be resized while the context is current.
        buffer.resize(size_t(kWidth) * kHeight * 4);
        if (ctx)
            OSMesaMakeCurrent(ctx, buffer.data(), GL_UNSIGNED_BYTE, kWidth, kHeight);
    }
    // The body runs before the members are destroyed, so the context goes before the buffer it
    // draws into.
    ~Context() {
        if (ctx)
            OSMesaDestroyContext(ctx);
    }
};

Context& context() {
    // Made once; if creation failed, later calls return the same empty context and do not try
    // again.
    static Context c;
    return c;
}

void camera() {
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    // glOrtho multiplies the current matrix, so without this reset repeated calls would pile up.
    glLoadIdentity();
    glOrtho(-kHalfWidth, kHalfWidth, -kHalfHeight, kHalfHeight, kNear, kFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(0, 0, -kEyeZ);
    glEnable(GL_DEPTH_TEST);
    glClearColor(1, 1, 1, 1);
}

} // namespace

bool available() {
    return context().ctx != nullptr;
}

void shellGouraud(benchmark::State& state, int n) {
    if (!available()) {
        state.SkipWithError("no OSMesa context");
        return;
    }
    const Sphere s(n);
    // A unit sphere's positions are its normals.
    GLuint buf[3];
    glGenBuffers(3, buf);
    glBindBuffer(GL_ARRAY_BUFFER, buf[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.pos.size() * 4), s.pos.data(), GL_STATIC_DRAW);
    // The null pointer means offset 0 in the array buffer bound at this call, so binding buf[1]
    // afterwards leaves the positions on buf[0].
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, buf[1]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.pos.size() * 4), s.pos.data(), GL_STATIC_DRAW);
    glNormalPointer(GL_FLOAT, 0, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buf[2]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(s.idx.size() * 4), s.idx.data(),
                 GL_STATIC_DRAW);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    camera();
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // With lighting on, glColor3f only reaches the material through this switch.
    glEnable(GL_COLOR_MATERIAL);
    glShadeModel(GL_SMOOTH);
    glColor3f(0.8f, 0.25f, 0.15f);
    // The first frame compiles the shaders: not timed.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawElements(GL_TRIANGLES, GLsizei(s.idx.size()), GL_UNSIGNED_INT, nullptr);
    glFinish();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, GLsizei(s.idx.size()), GL_UNSIGNED_INT, nullptr);
        // Waits until the frame is drawn; otherwise the loop could time little more than handing
        // over the commands.
        glFinish();
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // The context is shared, so lighting left on would also shade the point cloud.
    glDisable(GL_LIGHTING);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(3, buf);
    state.counters["triangles"] = double(s.triangleCount());
}

void pointCloud(benchmark::State& state) {
    if (!available()) {
        state.SkipWithError("no OSMesa context");
        return;
    }
    // 30,000,000 floats, or 120 MB, made before the timed loop.
    const std::vector<float> p = cloud(kCloudPoints);
    GLuint buf;
    glGenBuffers(1, &buf);
    glBindBuffer(GL_ARRAY_BUFFER, buf);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(p.size() * 4), p.data(), GL_STATIC_DRAW);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glEnableClientState(GL_VERTEX_ARRAY);
    camera();
    glColor3f(0.1f, 0.1f, 0.1f);
    glPointSize(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawArrays(GL_POINTS, 0, GLsizei(p.size() / 3));
    glFinish();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_POINTS, 0, GLsizei(p.size() / 3));
        glFinish();
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buf);
    state.counters["points"] = double(p.size() / 3);
}

} // namespace LlvmpipeFrames
