#pragma once

#include <godot_cpp/classes/vehicle_body3d.hpp>
#include <godot_cpp/classes/vehicle_wheel3d.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <cstdint>
#include <vector>

namespace godot {

// A car that drives the engine's VehicleWheel3D children itself: throttle and brake from one drive
// input, speed-limited steering, a four-gear gearbox for the engine sound, drag, rolling
// resistance and a parking hold, plus its own tyre model while it stands on a moving rigid body.
class CarBody : public VehicleBody3D {
	GDCLASS(CarBody, VehicleBody3D)
	friend class VehicleTestAccess;

public:
	// A wheel the car drives. The car does not own it: it is a child node of the scene tree, so its
	// instance id is kept next to the pointer to tell whether it still exists before touching it.
	struct WheelRef {
		VehicleWheel3D *wheel = nullptr;
		Object *object = nullptr; // the same object, as the object database hands it back
		uint64_t id = 0;
		bool traction = false; // counted in traction_count when collected
	};

private:
	// Script inputs.
	float drive_input = 0.0f;
	float steer_input = 0.0f;
	bool handbrake = false;
	bool driven = false;
	float soft_grip = 0.6f;

	// Tuning, set by configure().
	float half_length = 2.0f;
	float half_width = 0.9f;
	float height = 1.8f;
	float wheel_radius = 0.38f;
	float power = 6000.0f;
	float drag_coef = 2.0f;
	float brake_force = 40.0f;
	float steer_slip = 4.2f;
	float drive_slip = 4.0f;

	// State carried from tick to tick.
	float engine_rpm = 800.0f;
	int32_t gear = 1;
	float load = 0.0f;
	float throttle = 0.0f;
	float brake = 0.0f;
	float paved_share = 0.0f;
	std::vector<WheelRef> wheels;
	Vector3 ground_velocity;
	Vector3 ground_angular_velocity;
	uint64_t ground_body_id = 0;
	float ground_lost_time = 10.0f;
	bool on_moving_ground = false;
	int32_t traction_count = 0;
	float steer_angle = 0.0f;
	float steer_hold_time = 0.0f;
	float shift_timer = 0.0f;

	// What the driver asks of the steering in one tick.
	struct SteerCommand {
		float target = 0.0f; // angle the steering wheels turn towards
		float rate = 1.0f; // fraction of the full steering speed
	};

	// The steps of a tick, in the order they run.
	void _drop_lost_wheels();
	void _update_ground_motion(float p_dt);
	SteerCommand _read_inputs(float p_fwd, float p_dt);
	void _turn_steering(const SteerCommand &p_command, float p_dt);
	float _engine_force(float p_fwd) const;
	int32_t _drive_wheels(float p_force_per_wheel);
	void _drive_on_platform(float p_force_per_wheel, int32_t p_contacts, float p_dt);
	void _apply_platform_tyre(VehicleWheel3D *p_wheel, float p_engine_force, float p_brake, int32_t p_contacts, float p_dt);
	void _apply_drag(const Vector3 &p_rel);
	void _apply_rolling_resistance(const Vector3 &p_rel, int32_t p_contacts);
	void _drop_body_damping();
	void _hold_still(const Vector3 &p_rel, float p_speed, int32_t p_contacts);
	void _apply_stability(float p_fwd);
	void _update_engine(float p_fwd, double p_delta);

protected:
	static void _bind_methods();

public:
	void configure(float p_mass, float p_power, float p_top_speed, float p_length, float p_width, float p_height, float p_wheelbase, float p_wheel_radius);
	void collect_wheels();
	float forward_speed() const;
	float steer_limit_at(float p_speed) const;
	float get_steer_angle() const { return steer_angle; }
	void reset_upright();

	void set_drive_input(float p_v) { drive_input = p_v; }
	float get_drive_input() const { return drive_input; }
	void set_steer_input(float p_v) { steer_input = p_v; }
	float get_steer_input() const { return steer_input; }
	void set_handbrake(bool p_v) { handbrake = p_v; }
	bool get_handbrake() const { return handbrake; }
	void set_driven(bool p_v);
	bool get_driven() const { return driven; }
	float get_engine_rpm() const { return engine_rpm; }
	int32_t get_gear() const { return gear; }
	float get_load() const { return load; }
	float get_throttle() const { return throttle; }
	float get_brake() const { return brake; }
	float get_paved_share() const { return paved_share; }
	void set_soft_grip(float p_v) { soft_grip = p_v; }
	float get_soft_grip() const { return soft_grip; }

	void _physics_process(double p_delta) override;
	void _ready() override;
};

} // namespace godot
