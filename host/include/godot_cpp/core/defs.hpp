#pragma once

#include <cstddef>
#include <cstdint>

#pragma GCC visibility push(default)

#if !defined(GDE_EXPORT)
#define GDE_EXPORT __attribute__((visibility("default")))
#endif

#ifndef _FORCE_INLINE_
#define _FORCE_INLINE_ __attribute__((always_inline)) inline
#endif

#ifndef _ALWAYS_INLINE_
#define _ALWAYS_INLINE_ inline
#endif

#ifndef likely
#define likely(x) __builtin_expect(!!(x), 1)
#endif

#ifndef unlikely
#define unlikely(x) __builtin_expect(!!(x), 0)
#endif

// Generic helpers; for floats prefer the Math:: functions. Like the engine's, each
// argument may be evaluated more than once.
#ifndef ABS
#define ABS(m_v) (((m_v) < 0) ? (-(m_v)) : (m_v))
#endif

#ifndef SIGN
#define SIGN(m_v) (((m_v) == 0) ? (0.0f) : (((m_v) < 0) ? (-1.0f) : (+1.0f)))
#endif

#ifndef MIN
#define MIN(m_a, m_b) (((m_a) < (m_b)) ? (m_a) : (m_b))
#endif

#ifndef MAX
#define MAX(m_a, m_b) (((m_a) > (m_b)) ? (m_a) : (m_b))
#endif

#ifndef CLAMP
#define CLAMP(m_a, m_min, m_max) (((m_a) < (m_min)) ? (m_min) : (((m_a) > (m_max)) ? (m_max) : (m_a)))
#endif

#pragma GCC visibility pop
