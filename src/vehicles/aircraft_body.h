#pragma once

#include <godot_cpp/classes/rigid_body3d.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <vector>

namespace godot {

// A fixed-wing aircraft: ray-cast landing gear and a simple flight model. It moves only by
// applying forces and torques to itself once per physics tick.
class AircraftBody : public RigidBody3D {
	GDCLASS(AircraftBody, RigidBody3D)
	friend class VehicleTestAccess;

public:
	// One wheel of the landing gear, held by value; its index is its only identity.
	struct Leg {
		Vector3 pos; // attachment point in body space; compression 0 with the ground `radius` below it
		float radius = 0.0f;
		bool steer = false; // nose (steering) leg; false for a main leg
		float spring = 0.0f; // N/m
		float load_share = 0.33f; // fraction of the body's mass this leg carries
		bool contact = false;
		float compression = 0.0f;
		float roll_speed = 0.0f; // kept from the last step in which the leg touched
	};

private:
	// Tuning.
	float wing_area = 75.0f;
	float thrust_max = 82000.0f;
	float prop_v = 170.0f;
	float cl_zero = 0.22f;
	float cl_slope = 5.0f;
	float cl_flaps = 0.9f;
	float stall_alpha = 0.26f;
	float flaps_speed = 75.0f;
	float cd_zero = 0.03f;
	float induced_k = 0.05f;
	float control_speed = 55.0f;
	float spool_up = 0.25f;
	float spool_down = 0.3f;
	float leg_ray_up = 0.9f;
	float leg_travel = 0.45f;
	bool arcade = true;
	float arcade_v_min = 33.0f;
	float arcade_v_full = 48.0f;
	float arcade_drag = 2.6f;

	// Pilot inputs, written by scripts.
	float throttle = 0.0f;
	float elevator = 0.0f;
	float aileron = 0.0f;
	float rudder = 0.0f;
	bool brake = false;
	float taxi = 0.0f;
	bool engine_on = false;
	bool piloted = false;

	// State written by the tick.
	float rpm = 0.0f;
	float flaps = 1.0f;
	float airspeed = 0.0f;
	float alpha = 0.0f;
	bool on_ground = true;
	bool stalled = false;
	bool reverser = false;
	bool paved = true;
	std::vector<Leg> legs;
	bool legs_ready = false;
	float nose_steer = 0.0f;
	float air_time = 0.0f;
	float last_touchdown_vs = 0.0f;

	// The air around the aircraft in one tick, measured once after the gear step.
	struct Airflow {
		Vector3 v; // linear velocity (world)
		float q = 0.0f; // dynamic pressure, 0.6125 × speed²
		float fwd = 0.0f; // speed along the nose axis
		float beta = 0.0f; // sideslip angle
	};

	// Lever-rule share of the weight on the nose leg(s); the rest is split over the main legs.
	void _update_leg_shares();
	// One landing-gear step: casts every leg's ray, applies the leg forces and returns how many
	// legs touch the ground.
	int _step_legs(float p_dt, const Basis &p_basis, bool p_brake);

	// The steps of a tick, in the order they run.
	void _spool_engine(float p_dt);
	void _track_ground_contact(int p_touching, float p_dt);
	void _damp_on_gear(int p_touching, const Basis &p_basis);
	Airflow _measure_airflow(const Basis &p_basis);
	void _move_flaps(float p_dt);
	void _aero_coefficients(float &r_cl, float &r_cd);
	void _apply_aero(const Airflow &p_air, const Basis &p_basis, float p_cl, float p_cd);
	void _apply_thrust(const Basis &p_basis);
	void _apply_arcade(const Airflow &p_air, const Basis &p_basis);
	void _apply_controls(const Airflow &p_air, const Basis &p_basis, bool p_arcade_air);

protected:
	static void _bind_methods();

public:
	void _physics_process(double p_delta) override;
	void _ready() override;

	void add_leg(const Vector3 &pos, float radius, bool steer, float spring);
	void clear_legs();
	void set_box_inertia(const Vector3 &size, float k);
	int get_leg_count() const;
	float get_leg_compression(int i) const;
	float get_leg_roll_speed(int i) const;
	bool get_leg_contact(int i) const;
	float get_nose_steer() const;
	float get_vertical_speed() const;
	float get_last_touchdown_vs() const;

	void set_arcade(bool v);
	bool get_arcade() const;
	void set_wing_area(float v);
	float get_wing_area() const;
	void set_thrust_max(float v);
	float get_thrust_max() const;
	void set_prop_v(float v);
	float get_prop_v() const;
	void set_flaps_speed(float v);
	float get_flaps_speed() const;
	void set_control_speed(float v);
	float get_control_speed() const;
	void set_throttle(float v);
	float get_throttle() const;
	void set_elevator(float v);
	float get_elevator() const;
	void set_aileron(float v);
	float get_aileron() const;
	void set_rudder(float v);
	float get_rudder() const;
	void set_taxi(float v);
	float get_taxi() const;
	void set_brake(bool v);
	bool get_brake() const;
	void set_engine_on(bool v);
	bool get_engine_on() const;
	void set_piloted(bool v);
	bool get_piloted() const;

	float get_rpm() const;
	float get_flaps() const;
	float get_airspeed() const;
	float get_alpha() const;
	bool get_on_ground() const;
	bool get_stalled() const;
	bool get_reverser() const;
	bool get_paved() const;
};

} // namespace godot
