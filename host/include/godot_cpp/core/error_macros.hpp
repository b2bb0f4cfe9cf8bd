/*
 * Declares the error-reporting functions and builds the ERR_FAIL_* guard macros on top of them.
 * Each guard tests its condition, prints the stringized source text with the calling function,
 * file and line, and then returns from the enclosing function, returning m_retval in the _V forms.
 * The _V forms therefore belong only in functions whose return type accepts that value, and the
 * plain forms only in void functions. The if/else ((void)0) shape makes every macro a single
 * statement that needs a trailing semicolon and sits inside an unbraced if/else without capturing
 * its else.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/core/defs.hpp>
#include <godot_cpp/variant/string.hpp>

#include <cstdint>

namespace godot {

// Both print through the engine's error channel once the extension is initialised.
void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, bool p_is_warning = false);
// Overloads let the error text and the optional message each be a literal or a String;
// p_is_warning defaults to false, and WARN_PRINT sets it.
void _err_print_error(const char *p_function, const char *p_file, int p_line, const String &p_error, bool p_is_warning = false);
void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, bool p_is_warning = false);
void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const String &p_message, bool p_is_warning = false);
void _err_print_error(const char *p_function, const char *p_file, int p_line, const String &p_error, const String &p_message, bool p_is_warning = false);
// Takes the index and size both as values and as source text; the ERR_FAIL_INDEX forms leave
// p_message empty and p_fatal false.
void _err_print_index_error(const char *p_function, const char *p_file, int p_line, int64_t p_index, int64_t p_size, const char *p_index_str, const char *p_size_str, const String &p_message = "", bool p_fatal = false);

} // namespace godot

// __FUNCTION__ gives the bare function name, without its signature.
#define FUNCTION_STR __FUNCTION__

// The message is joined at compile time by concatenating adjacent literals: ERR_FAIL_COND(count >
// 3) prints Condition "count > 3" is true. The condition is evaluated once.
#define ERR_FAIL_COND(m_cond)                                                                              \
	if (unlikely(m_cond)) {                                                                                \
		::godot::_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true."); \
		return;                                                                                            \
	} else                                                                                                 \
		((void)0)

// The extra m_msg selects an overload with p_message, so it may be a literal or a String.
#define ERR_FAIL_COND_MSG(m_cond, m_msg)                                                                            \
	if (unlikely(m_cond)) {                                                                                         \
		::godot::_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true.", m_msg); \
		return;                                                                                                     \
	} else                                                                                                          \
		((void)0)

// _STR(m_retval) spells the return expression as written, so ERR_FAIL_COND_V(!ok, -1) appends
// Returning: -1; the expression itself is evaluated only on failure, at the return.
#define ERR_FAIL_COND_V(m_cond, m_retval)                                                                                              \
	if (unlikely(m_cond)) {                                                                                                            \
		::godot::_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true. Returning: " _STR(m_retval)); \
		return m_retval;                                                                                                               \
	} else                                                                                                                             \
		((void)0)

#define ERR_FAIL_COND_V_MSG(m_cond, m_retval, m_msg)                                                                                          \
	if (unlikely(m_cond)) {                                                                                                                   \
		::godot::_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true. Returning: " _STR(m_retval), m_msg); \
		return m_retval;                                                                                                                      \
	} else                                                                                                                                    \
		((void)0)

// Compares directly with nullptr, so m_param must be something that compares with it, normally a
// pointer.
#define ERR_FAIL_NULL(m_param)                                                                                   \
	if (unlikely(m_param == nullptr)) {                                                                          \
		::godot::_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Parameter \"" _STR(m_param) "\" is null."); \
		return;                                                                                                  \
	} else                                                                                                       \
		((void)0)

#define ERR_FAIL_NULL_MSG(m_param, m_msg)                                                                               \
	if (unlikely(m_param == nullptr)) {                                                                                 \
		::godot::_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Parameter \"" _STR(m_param) "\" is null.", m_msg); \
		return;                                                                                                         \
	} else                                                                                                              \
		((void)0)

// Same null test as ERR_FAIL_NULL, but returns m_retval, so it suits functions with a return
// value.
#define ERR_FAIL_NULL_V(m_param, m_retval)                                                                       \
	if (unlikely(m_param == nullptr)) {                                                                          \
		::godot::_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Parameter \"" _STR(m_param) "\" is null."); \
		return m_retval;                                                                                         \
	} else                                                                                                       \
		((void)0)

#define ERR_FAIL_NULL_V_MSG(m_param, m_retval, m_msg)                                                                   \
	if (unlikely(m_param == nullptr)) {                                                                                 \
		::godot::_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Parameter \"" _STR(m_param) "\" is null.", m_msg); \
		return m_retval;                                                                                                \
	} else                                                                                                              \
		((void)0)

// Negative and too-large indices both fail: with size 5, indices -1 and 5 fail while 0 to 4 pass.
// m_index and m_size appear several times in the expansion, so arguments with side effects run
// more than once.
#define ERR_FAIL_INDEX(m_index, m_size)                                                                             \
	if (unlikely((m_index) < 0 || (m_index) >= (m_size))) {                                                         \
		::godot::_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, m_index, m_size, _STR(m_index), _STR(m_size)); \
		return;                                                                                                     \
	} else                                                                                                          \
		((void)0)

// Value-returning form of the index check; the same repeated evaluation of m_index and m_size
// applies.
#define ERR_FAIL_INDEX_V(m_index, m_size, m_retval)                                                                 \
	if (unlikely((m_index) < 0 || (m_index) >= (m_size))) {                                                         \
		::godot::_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, m_index, m_size, _STR(m_index), _STR(m_size)); \
		return m_retval;                                                                                            \
	} else                                                                                                          \
		((void)0)

// if (true) keeps the same if/else shape as the conditional forms, so the unconditional failure
// still parses as one statement and still returns.
#define ERR_FAIL_MSG(m_msg)                                                                        \
	if (true) {                                                                                    \
		::godot::_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/function failed.", m_msg); \
		return;                                                                                    \
	} else                                                                                         \
		((void)0)

// Prints both the fixed failure text with the stringized m_retval and m_msg, then returns
// m_retval.
#define ERR_FAIL_V_MSG(m_retval, m_msg)                                                                                          \
	if (true) {                                                                                                                  \
		::godot::_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/function failed. Returning: " _STR(m_retval), m_msg); \
		return m_retval;                                                                                                         \
	} else                                                                                                                       \
		((void)0)

// Like ERR_FAIL_V_MSG but with no extra message, so the one-text overload is used.
#define ERR_FAIL_V(m_retval)                                                                                              \
	if (true) {                                                                                                           \
		::godot::_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/function failed. Returning: " _STR(m_retval)); \
		return m_retval;                                                                                                  \
	} else                                                                                                                \
		((void)0)

// Prints without returning, so execution continues; WARN_PRINT passes true as p_is_warning.
#define ERR_PRINT(m_msg) ::godot::_err_print_error(FUNCTION_STR, __FILE__, __LINE__, m_msg)
#define WARN_PRINT(m_msg) ::godot::_err_print_error(FUNCTION_STR, __FILE__, __LINE__, m_msg, true)

#ifndef _STR
// Defined after the macros that use it, which works because they expand only at their point of
// use; through the ifndef, an earlier definition takes precedence.
#define _STR(m_x) #m_x
#endif
#pragma GCC visibility pop
