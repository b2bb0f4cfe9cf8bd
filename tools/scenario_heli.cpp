// Helicopter demo: spool up on the ground, lift off, climb, hover and fly forwards, then let go of
// the controls and watch the auto-hover bring it to a stop. Prints a trace and writes it as CSV.
#include <godot_cpp/classes/box_shape3d.hpp>
#include <godot_cpp/classes/collision_shape3d.hpp>
#include <godot_cpp/classes/rigid_body3d.hpp>
#include <godot_cpp/classes/scene_tree.hpp>
#include <godot_cpp/classes/static_body3d.hpp>
#include <godot_cpp/classes/window.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/variant/transform3d.hpp>
#include <godot_cpp/variant/variant.hpp>

#include "demo.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

using namespace godot;

namespace {

// One stretch of the flight: before its ticks run, each phase writes piloted, collective and
// pitch_in to the helicopter, and they stay unchanged for the phase's seconds.
struct Phase {
	const char *name;
	double seconds;
	bool piloted;
	float collective;
	float pitch_in;
};

// Builds a collision shape holding a new box of the given size, offset from its parent by
// p_position; the caller adds it as a child of a body.
CollisionShape3D *make_box(const Vector3 &p_size, const Vector3 &p_position) {
	Ref<BoxShape3D> box;
	box.instantiate();
	box->set_size(p_size);
	CollisionShape3D *shape = memnew(CollisionShape3D);
	shape->set_shape(box);
	shape->set_position(p_position);
	return shape;
}

} // namespace

DEMO_SCENARIO(scenario_heli, "heli", "HeliBody: lift-off, climb, hover, forward flight and auto-hover, with a trace") {
	const double dt = 1.0 / 60.0;
	SceneTree tree;

	// Flat ground: a static box whose top face is at y = 0.
	StaticBody3D *ground = memnew(StaticBody3D);
	tree.get_root()->add_child(ground);
	ground->add_child(make_box(Vector3(1000, 2, 1000), Vector3(0, -1, 0)));

	// A 1.2 t helicopter whose skids are at its origin.
	Object *obj = ClassDB::instantiate("HeliBody").operator Object *();
	RigidBody3D *heli = Object::cast_to<RigidBody3D>(obj);
	if (!heli) {
		summary = "HeliBody is not registered";
		return false;
	}
	heli->set_mass(1200.0f);
	heli->call("set_box_inertia", Vector3(2.5f, 2.5f, 9.0f), 1.0);
	// The hull box is 1.8 m tall and raised by 0.9 m, so its bottom sits at the body's origin and
	// rests on the ground's top face at y = 0.
	heli->add_child(make_box(Vector3(2.4f, 1.8f, 8.0f), Vector3(0, 0.9f, 0)));
	tree.get_root()->add_child(heli);

	// Phases run in this order and add up to 35 s, which is 2100 physics ticks at 60 Hz.
	const Phase phases[] = {
		{ "spool", 6.0, true, 0.0f, 0.0f },
		{ "climb", 5.0, true, 0.5f, 0.0f },
		{ "hover", 4.0, true, 0.0f, 0.0f },
		{ "forward", 8.0, true, 0.0f, 1.0f },
		{ "auto", 12.0, false, 0.0f, 0.0f },
	};

	const std::string csv_path = ctx.out_dir + "/heli_trace.csv";
	// If the file cannot be opened, the run still goes ahead; every CSV write below checks csv
	// first.
	FILE *csv = fopen(csv_path.c_str(), "w");
	if (csv) {
		fprintf(csv, "time,phase,altitude,vertical_speed,forward_speed,rpm,lift,grounded\n");
	}
	if (!ctx.quiet) {
		printf("  %6s  %-8s %8s %8s %8s %5s %9s %s\n", "t [s]", "phase", "alt [m]", "vy [m/s]", "fwd", "rpm", "lift [N]", "grounded");
	}

	heli->set("engine_on", true);
	double t = 0.0;
	bool lifted_during_spool = false;
	float max_altitude = 0.0f;
	// The extreme start values mean the first hover sample sets both bounds.
	float hover_min = 1e9f, hover_max = -1e9f;
	float max_forward = 0.0f;
	float auto_final_speed = 0.0f;
	bool was_grounded = true;
	double liftoff_time = -1.0;
	for (const Phase &ph : phases) {
		heli->set("piloted", ph.piloted);
		heli->set("collective", ph.collective);
		heli->set("pitch_in", ph.pitch_in);
		// For example, 6.0 / (1/60) gives 360 spool ticks; lround keeps a quotient like 359.9999
		// from becoming 359.
		const int ticks = (int)std::lround(ph.seconds / dt);
		for (int i = 1; i <= ticks; i++) {
			tree.physics_frame(dt);
			t += dt;
			const float altitude = (float)(double)heli->call("get_altitude");
			const bool grounded = (bool)heli->call("get_grounded");
			const Vector3 v = heli->get_linear_velocity();
			// Basis column 2 is the body's local Z axis in world space; forward speed projects
			// only the horizontal velocity onto it and ignores climb.
			const Vector3 fwd = heli->get_global_transform().basis.get_column(2);
			const float forward = v.x * fwd.x + v.z * fwd.z;
			const float rpm = (float)(double)heli->call("get_rpm");
			const float lift = (float)(double)heli->call("get_lift");
			max_altitude = std::max(max_altitude, altitude);
			if (!std::string("spool").compare(ph.name) && !grounded) {
				lifted_during_spool = true;
			}
			// Only the second half of the hover counts, ticks 121 to 240 of 240, so the settling
			// after the climb is left out of the band.
			if (!std::string("hover").compare(ph.name) && i > ticks / 2) {
				hover_min = std::min(hover_min, altitude);
				hover_max = std::max(hover_max, altitude);
			}
			if (!std::string("forward").compare(ph.name)) {
				max_forward = std::max(max_forward, forward);
			}
			if (!std::string("auto").compare(ph.name)) {
				// This is overwritten on every auto tick, so it ends as the speed at the last
				// tick.
				auto_final_speed = v.length();
			}
			// The liftoff_time check records only the first ground-to-air change; later bounces
			// leave it unchanged.
			if (was_grounded && !grounded && liftoff_time < 0.0) {
				liftoff_time = t;
				if (!ctx.quiet) {
					printf("  %6.2f  lift-off: lift %.0f N against a weight of %.0f N\n", t, lift, heli->get_mass() * 9.8f);
				}
			}
			was_grounded = grounded;
			if (csv) {
				fprintf(csv, "%.4f,%s,%.4f,%.4f,%.4f,%.4f,%.2f,%d\n", t, ph.name, altitude, v.y, forward, rpm, lift, grounded ? 1 : 0);
			}
			// With 60 ticks per second, this prints one row every half second.
			if (!ctx.quiet && i % 30 == 0) {
				printf("  %6.2f  %-8s %8.2f %8.2f %8.2f %5.2f %9.0f %s\n", t, ph.name, altitude, v.y, forward, rpm, lift, grounded ? "yes" : "no");
			}
		}
	}
	if (csv) {
		fclose(csv);
	}

	char line[256];
	snprintf(line, sizeof(line), "lift-off at %.2f s, max altitude %.1f m, hover band %.2f m, top forward speed %.1f m/s, speed after auto-hover %.2f m/s; trace in %s",
			liftoff_time, max_altitude, hover_max - hover_min, max_forward, auto_final_speed, csv_path.c_str());
	summary = line;
	// Passing needs all five: no lift-off during spool, a climb above 5 m, a late-hover band under
	// 0.5 m, forward speed above 8 m/s, and under 1 m/s at the end.
	return !lifted_during_spool && max_altitude > 5.0f && hover_max - hover_min < 0.5f && max_forward > 8.0f && auto_final_speed < 1.0f;
}
