#pragma once

#include <godot_cpp/classes/rigid_body3d.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/vector3.hpp>

namespace godot {

// A helicopter: the collective commands a vertical speed, the cyclic an attitude (or a rate in
// acro mode), and an unpiloted helicopter in the air with the engine on hovers by itself. On the
// ground with little lift it taxis instead.
class HeliBody : public RigidBody3D {
	GDCLASS(HeliBody, RigidBody3D)
	friend class VehicleTestAccess;

private:
	// Tunables.
	float max_lift_g = 2.0f;
	float climb = 8.0f;
	float descent = 6.0f;
	float pitch_max = 0.32f;
	float roll_max = 0.45f;
	float yaw_rate = 1.0f;
	float drag_h = 0.0034f;
	float drag_v = 0.012f;
	float spool_up = 0.2f;
	float spool_down = 0.12f;

	// Inputs written by scripts.
	float collective = 0.0f;
	float pitch_in = 0.0f;
	float side_in = 0.0f;
	float yaw_in = 0.0f;
	bool engine_on = false;
	bool piloted = false;
	bool acro = false;

	// State written by the tick.
	float rpm = 0.0f;
	float lift = 0.0f;
	float altitude = 0.0f;
	bool grounded = true;

	// The inputs a tick acts on: the script's, or neutral ones while the helicopter hovers by itself.
	struct Controls {
		bool auto_hover = false;
		float collective = 0.0f;
		float pitch = 0.0f;
		float side = 0.0f;
		float yaw = 0.0f;
	};

	// Height of the body origin above whatever lies below it on collision layer 1.
	float _probe_altitude();

	// The steps of a tick, in the order they run.
	void _measure_altitude();
	Controls _controls() const;
	void _apply_lift(const Controls &p_in, const Vector3 &p_up, const Vector3 &p_v, float p_mass);
	void _apply_drag(const Vector3 &p_v, float p_mass);
	void _taxi(const Controls &p_in, const Basis &p_basis, const Vector3 &p_v, float p_mass);
	void _fly(const Controls &p_in, const Basis &p_basis, const Vector3 &p_v);

protected:
	static void _bind_methods();

public:
	void set_box_inertia(const Vector3 &p_size, float p_k);

	void set_collective(float p_value) { collective = p_value; }
	float get_collective() const { return collective; }
	void set_pitch_in(float p_value) { pitch_in = p_value; }
	float get_pitch_in() const { return pitch_in; }
	void set_side_in(float p_value) { side_in = p_value; }
	float get_side_in() const { return side_in; }
	void set_yaw_in(float p_value) { yaw_in = p_value; }
	float get_yaw_in() const { return yaw_in; }
	void set_climb(float p_value) { climb = p_value; }
	float get_climb() const { return climb; }
	void set_max_lift_g(float p_value) { max_lift_g = p_value; }
	float get_max_lift_g() const { return max_lift_g; }
	void set_engine_on(bool p_value);
	bool get_engine_on() const { return engine_on; }
	void set_piloted(bool p_value);
	bool get_piloted() const { return piloted; }
	void set_acro(bool p_value) { acro = p_value; }
	bool get_acro() const { return acro; }

	float get_rpm() const { return rpm; }
	float get_lift() const { return lift; }
	float get_altitude() const { return altitude; }
	bool get_grounded() const { return grounded; }
	float get_airspeed() const;

	void _physics_process(double p_delta) override;
	void _ready() override;
};

} // namespace godot
