#pragma once
// Shared test helpers: loading the library into the host engine, a scene tree per test, and exact
// float comparison.

#include <godot_cpp/classes/scene_tree.hpp>
#include <godot_cpp/classes/window.hpp>
#include <host/error_channel.hpp>
#include <host/extension_loader.hpp>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "vegetation/simd_dispatch.hpp"

extern "C" GDExtensionBool brindorf2_init(GDExtensionInterfaceGetProcAddress, GDExtensionClassLibraryPtr, GDExtensionInitialization *);

namespace testenv {

// Loads the library linked into this program through the host loader (engine 4.7) and raises
// every initialisation level, as the engine does at start-up. Safe to call more than once.
// The kernel width the suite runs at: BRINDORF2_TEST_WIDTH (avx2, sse2 or scalar; avx2, meaning
// the widest the processor has, when unset).
godot::veg::Width suite_width();

// The widths this processor can run, narrowest first.
std::vector<godot::veg::Width> available_widths();

// Keeps the kernels at one width for a scope, then goes back to the suite's width.
class ScopedWidth {
public:
	explicit ScopedWidth(godot::veg::Width p_width) { godot::veg::limit_width(p_width); }
	~ScopedWidth() { godot::veg::limit_width(suite_width()); }
	ScopedWidth(const ScopedWidth &) = delete;
	ScopedWidth &operator=(const ScopedWidth &) = delete;
};

// "scalar", "sse2" or "avx2".
const char *width_name(godot::veg::Width p_width);

void load_library();
void unload_library();
host::ExtensionLoader *loader();

// A fresh scene tree for one test; frees it (and every node in it) at the end.
class Scene {
	std::unique_ptr<godot::SceneTree> _tree;

public:
	Scene();
	~Scene();
	godot::SceneTree *tree() const { return _tree.get(); }
	godot::Window *root() const { return _tree->get_root(); }
	void physics_frames(int p_count, double p_delta = 1.0 / 60.0);
	void process_frames(int p_count, double p_delta = 1.0 / 60.0);
};

inline uint32_t bits(float p_value) {
	uint32_t b;
	std::memcpy(&b, &p_value, sizeof(b));
	return b;
}

inline float from_bits(uint32_t p_bits) {
	float f;
	std::memcpy(&f, &p_bits, sizeof(f));
	return f;
}

} // namespace testenv

// Exact float comparison by bit pattern, printing both values on failure.
#define EXPECT_FLOAT_BITS(m_actual, m_expected) \
	EXPECT_EQ(::testenv::bits((float)(m_actual)), ::testenv::bits((float)(m_expected))) << "actual " << (m_actual) << " expected " << (m_expected)
