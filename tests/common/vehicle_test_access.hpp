#pragma once
// The one way tests and benchmarks reach inside the vehicle bodies: their private state and the
// steps of their ticks, by the names the bodies use. Each body declares this class its friend.
#include "vehicles/aircraft_body.h"
#include "vehicles/car_body.h"
#include "vehicles/heli_body.h"

#include <vector>

namespace godot {

class VehicleTestAccess {
public:
#define VEHICLE_TEST_FIELD(m_class, m_name) \
	static decltype(m_class::m_name) &m_name(m_class *p_body) { return p_body->m_name; }

	// CarBody: inputs, tuning and the state carried from tick to tick.
	VEHICLE_TEST_FIELD(CarBody, drive_input)
	VEHICLE_TEST_FIELD(CarBody, steer_input)
	VEHICLE_TEST_FIELD(CarBody, handbrake)
	VEHICLE_TEST_FIELD(CarBody, driven)
	VEHICLE_TEST_FIELD(CarBody, soft_grip)
	VEHICLE_TEST_FIELD(CarBody, half_length)
	VEHICLE_TEST_FIELD(CarBody, half_width)
	VEHICLE_TEST_FIELD(CarBody, height)
	VEHICLE_TEST_FIELD(CarBody, wheel_radius)
	VEHICLE_TEST_FIELD(CarBody, power)
	VEHICLE_TEST_FIELD(CarBody, drag_coef)
	VEHICLE_TEST_FIELD(CarBody, brake_force)
	VEHICLE_TEST_FIELD(CarBody, steer_slip)
	VEHICLE_TEST_FIELD(CarBody, drive_slip)
	VEHICLE_TEST_FIELD(CarBody, engine_rpm)
	VEHICLE_TEST_FIELD(CarBody, gear)
	VEHICLE_TEST_FIELD(CarBody, load)
	VEHICLE_TEST_FIELD(CarBody, throttle)
	VEHICLE_TEST_FIELD(CarBody, brake)
	VEHICLE_TEST_FIELD(CarBody, paved_share)
	VEHICLE_TEST_FIELD(CarBody, wheels)
	VEHICLE_TEST_FIELD(CarBody, ground_velocity)
	VEHICLE_TEST_FIELD(CarBody, ground_angular_velocity)
	VEHICLE_TEST_FIELD(CarBody, ground_body_id)
	VEHICLE_TEST_FIELD(CarBody, ground_lost_time)
	VEHICLE_TEST_FIELD(CarBody, on_moving_ground)
	VEHICLE_TEST_FIELD(CarBody, traction_count)
	VEHICLE_TEST_FIELD(CarBody, steer_angle)
	VEHICLE_TEST_FIELD(CarBody, steer_hold_time)
	VEHICLE_TEST_FIELD(CarBody, shift_timer)

	// AircraftBody: the leg list and the state only the tick reads.
	VEHICLE_TEST_FIELD(AircraftBody, legs)
	VEHICLE_TEST_FIELD(AircraftBody, legs_ready)
	VEHICLE_TEST_FIELD(AircraftBody, air_time)

#undef VEHICLE_TEST_FIELD

	// Steps of the ticks, run one at a time.
	static void _drop_lost_wheels(CarBody *p_car) { p_car->_drop_lost_wheels(); }
	static void _update_ground_motion(CarBody *p_car, float p_dt) { p_car->_update_ground_motion(p_dt); }
	static void _apply_platform_tyre(CarBody *p_car, VehicleWheel3D *p_wheel, float p_engine_force, float p_brake, int32_t p_contacts, float p_dt) {
		p_car->_apply_platform_tyre(p_wheel, p_engine_force, p_brake, p_contacts, p_dt);
	}
	static void _apply_stability(CarBody *p_car, float p_fwd) { p_car->_apply_stability(p_fwd); }
	static void _update_engine(CarBody *p_car, float p_fwd, double p_delta) { p_car->_update_engine(p_fwd, p_delta); }
	static void _update_leg_shares(AircraftBody *p_body) { p_body->_update_leg_shares(); }
	static int _step_legs(AircraftBody *p_body, float p_dt, const Basis &p_basis, bool p_brake) { return p_body->_step_legs(p_dt, p_basis, p_brake); }
	static float _probe_altitude(HeliBody *p_heli) { return p_heli->_probe_altitude(); }
};

} // namespace godot
