// SPDX-License-Identifier: MIT
// What one load of a profile costs in heap, stack and time: everything
// sc_load_config does with the file (the loader's reading within the bounds,
// the parse, the dvr element, every key into a record, the release).
//   load_footprint FILE...
// For each file, one line on standard output (the load's log goes to
// standard error): the heap's peak while the load runs, counted by
// this program's own allocator (every block at the size the C library gives
// it, which is what the device's heap must hold), the stack the load used,
// found on a stack painted with a pattern before the load, and the fastest of
// several loads. Run it on the device's build under qemu-arm too: the sizes
// are the device's own, only the time is the emulator's.
#include "sc_config.h"
#include "sc_profile_file.h"
#include "sc_read.h"

#include <tinyxml.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
void __libc_free(void *);
}

namespace
{

// --- the counting allocator ---------------------------------------------

struct heap_count_t {
    bool on;
    size_t live;
    size_t peak;
};

heap_count_t g_heap = {false, 0, 0};

void heap_add(void *p)
{
    if (p != nullptr && g_heap.on) {
        g_heap.live += malloc_usable_size(p);
        if (g_heap.live > g_heap.peak) {
            g_heap.peak = g_heap.live;
        }
    }
}

void heap_remove(void *p)
{
    if (p != nullptr && g_heap.on) {
        g_heap.live -= malloc_usable_size(p);
    }
}

// --- the load -------------------------------------------------------------

sc_config_t g_config;
const char *g_path;
bool g_loaded;

void load()
{
    std::memset(&g_config, 0, sizeof g_config);
    TiXmlDocument doc(g_path);
    g_loaded = false;
    if (sc_profile_load(&doc, g_path, nullptr) != SC_PROFILE_PARSED) {
        return;
    }
    const TiXmlElement *dvr = doc.FirstChildElement("dvr");
    if (dvr == nullptr) {
        return;
    }
    sc_read_profile(dvr, &g_config);
    doc.Clear();
    g_loaded = true;
}

// --- the painted stack ----------------------------------------------------

// Far more than any accepted profile needs: a deeper load would crash here
// rather than be measured wrong.
const size_t STACK_SIZE = 1u << 20;
const unsigned char PAINT = 0xA5;

// Runs load() on a stack of its own, painted first; the bytes from the
// lowest one it changed to the top are what it used.
bool measure(size_t *heap_peak, size_t *stack_used)
{
    void *mem =
        mmap(nullptr, STACK_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) {
        std::perror("load_footprint: mmap");
        return false;
    }
    unsigned char *stack = static_cast<unsigned char *>(mem);
    std::memset(stack, PAINT, STACK_SIZE);
    ucontext_t caller;
    ucontext_t callee;
    getcontext(&callee);
    callee.uc_stack.ss_sp = stack;
    callee.uc_stack.ss_size = STACK_SIZE;
    callee.uc_link = &caller;
    makecontext(&callee, load, 0);

    g_heap = {true, 0, 0};
    swapcontext(&caller, &callee);
    g_heap.on = false;

    size_t untouched = 0;
    while (untouched < STACK_SIZE && stack[untouched] == PAINT) {
        ++untouched;
    }
    munmap(mem, STACK_SIZE);
    *heap_peak = g_heap.peak;
    *stack_used = STACK_SIZE - untouched;
    return g_loaded;
}

// The fastest of several loads, in microseconds: at least 5, and for at
// least a second in all.
double fastest_load_us()
{
    using clock = std::chrono::steady_clock;
    double best = 0;
    const clock::time_point start = clock::now();
    for (int i = 0; i < 5 || clock::now() - start < std::chrono::seconds(1); ++i) {
        const clock::time_point t0 = clock::now();
        load();
        const double us = std::chrono::duration<double, std::micro>(clock::now() - t0).count();
        if (i == 0 || us < best) {
            best = us;
        }
    }
    return best;
}

} // namespace

// The allocator every library of the process uses, counting while a measured
// load runs.
extern "C" void *malloc(size_t size)
{
    void *p = __libc_malloc(size);
    heap_add(p);
    return p;
}

extern "C" void *calloc(size_t n, size_t size)
{
    void *p = __libc_calloc(n, size);
    heap_add(p);
    return p;
}

extern "C" void *realloc(void *p, size_t size)
{
    const size_t before = p != nullptr ? malloc_usable_size(p) : 0;
    void *q = __libc_realloc(p, size);
    if (q != nullptr && g_heap.on) {
        g_heap.live -= before;
        heap_add(q);
    }
    return q;
}

extern "C" void *memalign(size_t alignment, size_t size)
{
    void *p = __libc_memalign(alignment, size);
    heap_add(p);
    return p;
}

extern "C" void *aligned_alloc(size_t alignment, size_t size)
{
    return memalign(alignment, size);
}

extern "C" int posix_memalign(void **out, size_t alignment, size_t size)
{
    void *p = memalign(alignment, size);
    if (p == nullptr) {
        return ENOMEM;
    }
    *out = p;
    return 0;
}

extern "C" void free(void *p)
{
    heap_remove(p);
    __libc_free(p);
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: load_footprint FILE...\n");
        return 2;
    }
    // The rows go to standard output and the load's own log to standard
    // error, so that a reader of the rows never takes a log line for one.
    const int rows_fd = dup(STDOUT_FILENO);
    FILE *rows = rows_fd >= 0 ? fdopen(rows_fd, "w") : nullptr;
    if (rows == nullptr || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::perror("load_footprint: standard output");
        return 2;
    }
    int status = 0;
    std::fprintf(rows, "%-40s %12s %12s %12s\n", "profile", "heap peak B", "stack B", "load us");
    for (int i = 1; i < argc; ++i) {
        g_path = argv[i];
        size_t heap = 0;
        size_t stack = 0;
        if (!measure(&heap, &stack)) {
            std::fprintf(stderr, "load_footprint: %s does not load\n", g_path);
            status = 1;
            continue;
        }
        std::fprintf(rows, "%-40s %12zu %12zu %12.0f\n", g_path, heap, stack, fastest_load_us());
    }
    if (std::fclose(rows) != 0) {
        std::perror("load_footprint: the rows");
        status = 2;
    }
    return status;
}
