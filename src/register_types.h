/*
 * Declares the per-level initializer and terminator that the entry point registers.
 */
#pragma once

#include <godot_cpp/godot.hpp>

void initialize_module(godot::ModuleInitializationLevel p_level);
void uninitialize_module(godot::ModuleInitializationLevel p_level);
