// Demo: a CarBody with four wheels on paved ground, driven flat out for 40 s and then braked to a
// stop, driven through the class database as a game script would. Prints a trace every second
// and writes the full trace (every tick) to car_acceleration.csv.
#include <godot_cpp/classes/box_shape3d.hpp>
#include <godot_cpp/classes/collision_shape3d.hpp>
#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/rigid_body3d.hpp>
#include <godot_cpp/classes/scene_tree.hpp>
#include <godot_cpp/classes/static_body3d.hpp>
#include <godot_cpp/classes/vehicle_wheel3d.hpp>
#include <godot_cpp/classes/window.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/memory.hpp>

#include "demo.hpp"

#include <cstdio>
#include <string>

using namespace godot;

namespace {

// Adds one box collision shape of the given full size to p_body, shifted by p_offset from the
// body's origin.
void add_box(Node *p_body, const Vector3 &p_size, const Vector3 &p_offset) {
	Ref<BoxShape3D> box;
	box.instantiate();
	box->set_size(p_size);
	CollisionShape3D *shape = memnew(CollisionShape3D);
	shape->set_shape(box);
	shape->set_position(p_offset);
	p_body->add_child(shape);
}

} // namespace

DEMO_SCENARIO(scenario_car, "car", "CarBody acceleration run through the gears, then a full stop, with a trace") {
	SceneTree tree;
	Window *root = tree.get_root();

	StaticBody3D *road = memnew(StaticBody3D);
	road->add_to_group("paved");
	// The road box is 2 m tall and centred at y = -1, so its top surface lies at y = 0.
	road->set_position(Vector3(0, -1, 0));
	add_box(road, Vector3(4000, 2, 4000), Vector3());
	root->add_child(road);

	Object *car = ClassDB::instantiate("CarBody");
	if (car == nullptr) {
		summary = "CarBody is not registered";
		return false;
	}
	Node3D *car_node = Object::cast_to<Node3D>(car);
	RigidBody3D *body = Object::cast_to<RigidBody3D>(car);
	// The car starts 0.9 m above the road and 1500 m from its centre, which leaves room along +z
	// for the 40 s run.
	car_node->set_position(Vector3(0, 0.9f, -1500));
	// The car brings its own drag; without this the world's default damping adds to it.
	body->set_linear_damp_mode(RigidBody3D::DAMP_MODE_REPLACE);
	add_box(car_node, Vector3(1.8f, 0.8f, 4.2f), Vector3(0, 0.3f, 0));
	// Wheels 0 and 1 at z = +1.3 steer, and wheels 2 and 3 at z = -1.3 drive, as set by the index
	// tests below.
	const Vector3 positions[4] = { Vector3(0.8f, -0.2f, 1.3f), Vector3(-0.8f, -0.2f, 1.3f), Vector3(0.8f, -0.2f, -1.3f), Vector3(-0.8f, -0.2f, -1.3f) };
	for (int i = 0; i < 4; i++) {
		VehicleWheel3D *w = memnew(VehicleWheel3D);
		w->set_position(positions[i]);
		w->set_radius(0.35f);
		w->set_suspension_rest_length(0.3f);
		w->set_suspension_travel(0.3f);
		w->set_suspension_stiffness(40.0f);
		w->set_damping_compression(2.0f);
		w->set_damping_relaxation(2.5f);
		w->set_suspension_max_force(12000.0f);
		w->set_use_as_steering(i < 2);
		w->set_use_as_traction(i >= 2);
		car_node->add_child(w);
	}
	root->add_child(car_node);
	car->call("configure", 1200.0, 6000.0, 50.0, 4.2, 1.8, 1.5, 2.6, 0.35);

	const std::string csv_path = ctx.out_dir + "/car_acceleration.csv";
	FILE *csv = fopen(csv_path.c_str(), "w");
	if (csv) {
		fprintf(csv, "time,speed,gear,engine_rpm,throttle,brake,paved_share\n");
	}
	if (!ctx.quiet) {
		printf("%6s %7s %5s %7s %8s %6s %6s\n", "t (s)", "v (m/s)", "gear", "rpm", "throttle", "brake", "paved");
	}

	const double dt = 1.0 / 60.0;
	// All counts are in 60 Hz ticks: 60 ticks (1 s) to settle on the suspension, 2400 ticks (40 s)
	// at full drive input, and 1200 ticks (20 s) of braking.
	const int settle = 60, accelerate = 40 * 60, stop = 20 * 60;
	float t_100 = -1, top = 0, stop_time = -1;
	for (int i = 0; i < settle + accelerate + stop; i++) {
		if (i == settle) {
			car->set("driven", true);
			car->set("drive_input", 1.0);
		} else if (i == settle + accelerate) {
			car->set("drive_input", -1.0);
		}
		tree.physics_frame(dt);
		// Time counts from the end of settling: i = 59 gives t = 0, and i = 60, the first driven
		// tick, gives about 0.017 s.
		const float t = (float)(i + 1) / 60.0f - 1.0f;
		const float v = (float)(double)car->call("forward_speed");
		const int gear = (int)(int64_t)car->call("get_gear");
		const float rpm = (float)(double)car->call("get_engine_rpm");
		const float throttle = (float)(double)car->call("get_throttle");
		const float brake = (float)(double)car->call("get_brake");
		const float paved = (float)(double)car->call("get_paved_share");
		if (i >= settle && i < settle + accelerate) {
			// 27.78 m/s is 100 km/h divided by 3.6.
			if (t_100 < 0 && v >= 27.78f) {
				t_100 = t;
			}
			top = v > top ? v : top;
		}
		if (i >= settle + accelerate && stop_time < 0 && v < 0.8f) {
			// Braking begins at i = 2460, where t is about 40.02 s, so subtracting 40 gives the
			// stopping time from that point.
			stop_time = t - 40.0f;
			car->set("drive_input", 0.0); // stop, do not reverse
		}
		if (csv) {
			fprintf(csv, "%.4f,%.4f,%d,%.1f,%.3f,%.3f,%.3f\n", t, v, gear, rpm, throttle, brake, paved);
		}
		// A line is printed once per simulated second, starting at t = 0.
		if (!ctx.quiet && i >= settle - 1 && (i + 1) % 60 == 0) {
			printf("%6.1f %7.2f %5d %7.0f %8.2f %6.2f %6.2f\n", t, v, gear, rpm, throttle, brake, paved);
		}
	}
	if (csv) {
		fclose(csv);
	}
	const Vector3 final_v = body->get_linear_velocity();
	char line[256];
	snprintf(line, sizeof(line), "0-100 km/h %.1f s, %.1f m/s after 40 s, stopped from it in %.1f s, at rest %.2f m/s; trace in %s", t_100, top, stop_time,
			final_v.length(), csv_path.c_str());
	summary = line;
	// The run passes only if the car reached 100 km/h, went faster than 40 m/s, came below 0.8 m/s
	// while braking, and ended with a speed under 0.1 m/s.
	return t_100 > 0 && top > 40.0f && stop_time > 0 && final_v.length() < 0.1f;
}
