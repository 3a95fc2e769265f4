// The C library's allocation functions, each calling alloc_seen() first
// (free only for a pointer), then doing what the C library does. Included
// by one file of a program or preloaded library, which defines alloc_seen().
#pragma once

#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

void alloc_seen();

extern "C" {
void* malloc(std::size_t n) noexcept {
    alloc_seen();
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) noexcept {
    alloc_seen();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) noexcept {
    alloc_seen();
    return __libc_realloc(p, n);
}
void* memalign(std::size_t align, std::size_t n) noexcept {
    alloc_seen();
    return __libc_memalign(align, n);
}
void* aligned_alloc(std::size_t align, std::size_t n) noexcept {
    alloc_seen();
    return __libc_memalign(align, n);
}
int posix_memalign(void** out, std::size_t align, std::size_t n) noexcept {
    alloc_seen();
    void* p = __libc_memalign(align, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void free(void* p) noexcept {
    if (p) alloc_seen();
    __libc_free(p);
}
}
