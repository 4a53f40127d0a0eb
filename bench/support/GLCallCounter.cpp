// The counting wrappers GLCallCounter.h describes. The library's own entry point is looked up
// once per function, on its first call.
#include "bench/support/GLCallCounter.h"

#include <GLES/gl.h>
#include <dlfcn.h>

#include <atomic>

namespace {

// Shared by every wrapper below. It is atomic so that calls made from several threads are all
// counted, and relaxed because only the total is read, with no other memory ordered by it.
std::atomic<long> calls{0};

// The library's definition of a GL entry point.
template <class Function> Function real(const char *name) {
    // RTLD_NEXT skips this object and finds the next definition in the lookup order, the GL
    // library's own. A lookup of the wrapper's own name would otherwise find the wrapper itself
    // and recurse.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

// The total since the program started. CountPerIteration subtracts the value it read at
// construction, so only differences between two reads matter.
long benchsupport::glCallCount() {
    return calls.load(std::memory_order_relaxed);
}

// Counting wrappers of the entry points the renderer and the compositor call per frame.
#define COUNTED(result, name, parameters, arguments)                                               \
    extern "C" result name parameters {                                                            \
        static const auto forward = real<result(*) parameters>(#name);                             \
        calls.fetch_add(1, std::memory_order_relaxed);                                             \
        return forward arguments;                                                                  \
    }
// Each expansion defines an extern "C" function with the library's name and signature. Its
// function-local static `forward` is looked up once, on the first call, and C++ makes that
// initialisation happen once even across threads. The parameter list is pasted both into the
// signature and into the pointer type result(*) parameters. For example,
// glDrawArrays(GL_TRIANGLES, 0, 6) adds 1 to `calls`, then calls the library's glDrawArrays with
// (GL_TRIANGLES, 0, 6). `return forward arguments` also compiles for the void functions, because a
// void function may return a void expression.
COUNTED(void, glBindTexture, (GLenum t, GLuint n), (t, n))
COUNTED(void, glBlendFunc, (GLenum s, GLenum d), (s, d))
COUNTED(void, glClear, (GLbitfield m), (m))
COUNTED(void, glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))
COUNTED(void, glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))
COUNTED(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))
COUNTED(void, glColorPointer, (GLint s, GLenum t, GLsizei d, const void *p), (s, t, d, p))
COUNTED(void, glCullFace, (GLenum m), (m))
COUNTED(void, glDisable, (GLenum c), (c))
COUNTED(void, glDisableClientState, (GLenum a), (a))
COUNTED(void, glDrawArrays, (GLenum m, GLint f, GLsizei c), (m, f, c))
COUNTED(void, glDrawElements, (GLenum m, GLsizei c, GLenum t, const void *i), (m, c, t, i))
COUNTED(void, glEnable, (GLenum c), (c))
COUNTED(void, glEnableClientState, (GLenum a), (a))
COUNTED(void, glFrontFace, (GLenum m), (m))
COUNTED(void, glGetIntegerv, (GLenum p, GLint *v), (p, v))
COUNTED(GLboolean, glIsTexture, (GLuint n), (n))
COUNTED(void, glLoadIdentity, (), ())
COUNTED(void, glMatrixMode, (GLenum m), (m))
COUNTED(void, glOrthof, (GLfloat l, GLfloat r, GLfloat b, GLfloat t, GLfloat n, GLfloat f),
        (l, r, b, t, n, f))
COUNTED(void, glPopMatrix, (), ())
COUNTED(void, glPushMatrix, (), ())
COUNTED(void, glRotatef, (GLfloat a, GLfloat x, GLfloat y, GLfloat z), (a, x, y, z))
COUNTED(void, glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
COUNTED(void, glScissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
COUNTED(void, glTexCoordPointer, (GLint s, GLenum t, GLsizei d, const void *p), (s, t, d, p))
COUNTED(void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
COUNTED(void, glVertexPointer, (GLint s, GLenum t, GLsizei d, const void *p), (s, t, d, p))
COUNTED(void, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
COUNTED(void, glClearDepthf, (GLfloat d), (d))
COUNTED(void, glDepthFunc, (GLenum f), (f))
COUNTED(void, glFinish, (), ())
COUNTED(void, glFlush, (), ())
COUNTED(void, glGetFloatv, (GLenum p, GLfloat *v), (p, v))
COUNTED(void, glGetPointerv, (GLenum p, void **v), (p, v))
COUNTED(void, glGetTexEnviv, (GLenum t, GLenum p, GLint *v), (t, p, v))
COUNTED(GLboolean, glIsEnabled, (GLenum c), (c))
COUNTED(void, glShadeModel, (GLenum m), (m))
COUNTED(void, glTexEnvi, (GLenum t, GLenum p, GLint v), (t, p, v))
COUNTED(void, glTexParameteri, (GLenum t, GLenum p, GLint v), (t, p, v))
#undef COUNTED
