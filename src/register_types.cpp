/*
 * Registers the library's eight classes with the engine at the scene initialization level, through
 * the exported entry point below, which hands the engine the initializer and the terminator.
 */
#include "register_types.h"

#include "vegetation/canopy_shadow.h"
#include "vegetation/grass_field.h"
#include "vegetation/trunk_field.h"
#include "vegetation/veg_builder.h"
#include "vegetation/veg_scatter.h"
#include "vehicles/aircraft_body.h"
#include "vehicles/car_body.h"
#include "vehicles/heli_body.h"

#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/defs.hpp>
#include <godot_cpp/godot.hpp>

using namespace godot;

void initialize_module(ModuleInitializationLevel p_level) {
	// Every other level is ignored, so the classes are registered only at the scene level.
	if (p_level != MODULE_INITIALIZATION_LEVEL_SCENE) {
		return;
	}
	ClassDB::register_class<CarBody>();
	ClassDB::register_class<AircraftBody>();
	ClassDB::register_class<HeliBody>();
	ClassDB::register_class<VegScatter>();
	ClassDB::register_class<GrassField>();
	ClassDB::register_class<VegBuilder>();
	ClassDB::register_class<TrunkField>();
	ClassDB::register_class<CanopyShadow>();
}

// Empty: no level does any work here.
void uninitialize_module(ModuleInitializationLevel p_level) {
}

extern "C" {

// The library's only export: the engine calls it once when it loads the library.
GDExtensionBool GDE_EXPORT brindorf2_init(GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library, GDExtensionInitialization *r_initialization) {
	GDExtensionBinding::InitObject init_obj(p_get_proc_address, p_library, r_initialization);
	init_obj.register_initializer(initialize_module);
	init_obj.register_terminator(uninitialize_module);
	// Declares scene as the lowest level the library needs, which matches the single level that
	// initialize_module acts on.
	init_obj.set_minimum_library_initialization_level(MODULE_INITIALIZATION_LEVEL_SCENE);
	return init_obj.init();
}
}
