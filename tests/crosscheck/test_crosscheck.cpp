// Cross-check against a real engine: small scenes run headless in Godot 3.2 (Debian's
// godot3-server, GodotPhysics at 60 Hz) print their figures; the same scenes built in the host
// must give the same figures within the stated tolerances. Without godot3-server the tests skip.
//
// The 3.2 engine shares these code paths with 4.x (contacts, friction, rays, the ray-cast
// vehicle), but not everything. What a comparison must allow, and what 4.x (which the host
// follows) does instead:
// - 3.2 skips a new body's first force integration; 4.x integrates from the first step. The
//   host runs these scenes with the skip (PhysicsTuning::skip_first_integration).
// - Contact position bias 0.3 in 3.2, 0.8 in 4.x; 4.x also limits the turn a bias impulse may
//   give (pi/8 per step) and pushes the rest through the centre of mass, 3.2 does neither. The
//   host runs these scenes with 3.2's values (contact_bias, limit_bias_rotation).
// - Solver iterations: 8 in 3.2, 16 in 4.x (solver_iterations).
// - A ray that starts inside a shape hits it in 3.2 (at its start); 4.x ignores that shape
//   unless hit_from_inside is set. The host casts those rays with and without hit_from_inside.
// - 4.x adds face_index to a ray's result (-1 for boxes and spheres); 3.2 has no such key.
// - 3.2's Basis(axis, angle) computes its diagonal in double, 4.x in float: turned shapes and
//   steered wheels differ in the last bits.
// Differences seen here that the list above does not explain (the tolerances allow them):
// - A dropped box: 3.2 lifts it on to the surface (0.50000), the host stops 0.36 mm short.
//   3.2 reports it asleep at frame 158, the host at 66.
// - A sliding box: 3.2 lifts it from 4 mm to 0 mm deep while it slides, the host's stays 10 mm
//   deep; 3.2's stops 1.2 % sooner (1.571 m against 1.591 m straight, alike diagonally).
// - A ray on a sphere: 3.2's hit lies up to 1.1 mm off the exact sphere and its normal up to
//   1.5 degrees off the radial direction; the host's are exact.
// - 3.2's rays against a very large box (a 400 m floor) hit up to 6 mm off its face, which
//   lifts a car on it by as much and makes it tremble; the scenes' floors are 50 m or less.
// - Timing of the figures: a SceneTree script of 3.2 reads the bodies' state one frame later
//   than a node's _physics_process of the host does (FRAME_LAG).
#include "../host_engine/world_helpers.hpp"

#include <godot_cpp/classes/physics_material.hpp>
#include <gtest/gtest.h>
#include <host/contact_cache.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace godot;

namespace {

constexpr int FRAME_LAG = 2;

// Figures by "label frame" (or by label alone), as the scenes print them: "@ label [frame] v...".
using Figures = std::map<std::string, std::vector<double>>;

std::string find_engine() {
	if (const char *env = std::getenv("BRINDORF2_GODOT3")) {
		return std::filesystem::exists(env) ? env : "";
	}
	const char *path = std::getenv("PATH");
	std::stringstream dirs(path ? path : "");
	std::string dir;
	while (std::getline(dirs, dir, ':')) {
		const std::filesystem::path candidate = std::filesystem::path(dir) / "godot3-server";
		if (!dir.empty() && std::filesystem::exists(candidate)) {
			return candidate.string();
		}
	}
	return "";
}

// Runs one scene script in the engine and collects its figures. The engine wants writable
// home and XDG directories: they go into the build tree.
bool run_engine(const std::string &p_scene, Figures &r_figures, std::string &r_error) {
	const std::string engine = find_engine();
	if (engine.empty()) {
		r_error = "godot3-server not found";
		return false;
	}
	const std::filesystem::path home = std::filesystem::path(BRINDORF2_BINARY_DIR) / "crosscheck-home" / p_scene; // one per scene: tests run in parallel
	std::filesystem::create_directories(home);
	const std::string script = std::string(BRINDORF2_SOURCE_DIR) + "/tests/crosscheck/scenes/" + p_scene + ".gd";
	const std::string h = home.string();
	const std::string command = "HOME='" + h + "' XDG_DATA_HOME='" + h + "/data' XDG_CONFIG_HOME='" + h + "/config' XDG_CACHE_HOME='" + h +
			"/cache' timeout 60 '" + engine + "' --no-window --fixed-fps 60 -s '" + script + "' 2>&1";
	FILE *pipe = popen(command.c_str(), "r");
	if (!pipe) {
		r_error = "cannot start " + engine;
		return false;
	}
	std::string output;
	char buffer[4096];
	size_t n;
	while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
		output.append(buffer, n);
	}
	const int status = pclose(pipe);
	std::stringstream lines(output);
	std::string line;
	while (std::getline(lines, line)) {
		if (line.rfind("@ ", 0) != 0) {
			continue;
		}
		std::stringstream fields(line.substr(2));
		std::string label, word;
		fields >> label;
		std::vector<std::string> words;
		while (fields >> word) {
			words.push_back(word);
		}
		std::vector<double> values;
		size_t first = 0;
		// A label followed by an integer frame and more values is a series.
		if (words.size() > 1 && words[0].find('.') == std::string::npos && words[0] != "miss") {
			label += " " + words[0];
			first = 1;
		}
		for (size_t i = first; i < words.size(); i++) {
			values.push_back(words[i] == "miss" ? NAN : std::strtod(words[i].c_str(), nullptr));
		}
		r_figures[label] = values;
	}
	if (status != 0 || r_figures.empty()) {
		r_error = "the engine failed on " + p_scene + ":\n" + output;
		return false;
	}
	return true;
}

#define RUN_ENGINE_OR_SKIP(m_scene, m_figures)                        \
	Figures m_figures;                                                \
	{                                                                 \
		std::string error;                                            \
		if (!run_engine(m_scene, m_figures, error)) {                 \
			if (find_engine().empty()) {                              \
				GTEST_SKIP() << "godot3-server is not installed (scripts/setup.sh installs it)"; \
			}                                                         \
			FAIL() << error;                                          \
		}                                                             \
	}

// Compares every figure the engine printed with the host's, value by value; p_tolerance gives
// the allowed difference of value i of a figure (by its key: the label, with its frame if any).
void compare(const Figures &p_engine, const Figures &p_host, const std::function<double(const std::string &, size_t)> &p_tolerance) {
	std::ostringstream report;
	int bad = 0;
	for (const auto &entry : p_engine) {
		const auto host = p_host.find(entry.first);
		if (host == p_host.end()) {
			report << entry.first << ": no host figure\n";
			bad++;
			continue;
		}
		const std::string &label = entry.first;
		const std::vector<double> &e = entry.second;
		const std::vector<double> &h = host->second;
		if (e.size() != h.size()) {
			report << entry.first << ": " << e.size() << " engine values, " << h.size() << " host values\n";
			bad++;
			continue;
		}
		for (size_t i = 0; i < e.size(); i++) {
			const bool same_miss = std::isnan(e[i]) && std::isnan(h[i]);
			if (!same_miss && !(std::fabs(e[i] - h[i]) <= p_tolerance(label, i))) {
				report << entry.first << " [" << i << "]: engine " << e[i] << " host " << h[i] << " (tolerance " << p_tolerance(label, i) << ")\n";
				bad++;
			}
		}
	}
	EXPECT_EQ(bad, 0) << report.str();
	if (std::getenv("BRINDORF2_CROSSCHECK_PRINT")) {
		for (const auto &entry : p_engine) {
			const auto host = p_host.find(entry.first);
			std::printf("%-14s", entry.first.c_str());
			for (size_t i = 0; i < entry.second.size(); i++) {
				std::printf(" %.6f/%.6f", entry.second[i], host != p_host.end() && i < host->second.size() ? host->second[i] : NAN);
			}
			std::printf("\n");
		}
	}
}

// The host with the 3.2 solver settings listed above, restored after each test.
class CrossCheck : public ::testing::Test {
	host::PhysicsTuning _saved;

protected:
	void SetUp() override {
		_saved = host::physics_tuning();
		host::PhysicsTuning &t = host::physics_tuning();
		t.contact_bias = 0.3f;
		t.solver_iterations = 8;
		t.limit_bias_rotation = false;
		t.skip_first_integration = true;
	}
	void TearDown() override { host::physics_tuning() = _saved; }
};

std::string key(const char *p_label, int p_frame) {
	return std::string(p_label) + " " + std::to_string(p_frame);
}

// Runs the host scene frame by frame; p_sample(frame) records the figures the engine's script
// prints at that frame, p_control(frame) changes controls as the script does at that frame:
// they act from the wheel step of the engine's next frame, which is the host frame after the
// one the script's next figures show.
void run_host(testenv::Scene &p_scene, int p_frames, const std::function<void(int)> &p_sample, const std::function<void(int)> &p_control = nullptr) {
	for (int frame = 1; frame <= p_frames; frame++) {
		if (frame > FRAME_LAG) {
			p_scene.physics_frames(1);
		}
		p_sample(frame);
		if (p_control && frame > 1) {
			p_control(frame - 1);
		}
	}
}

RigidBody3D *body_with(testenv::Scene &p_scene, const Ref<Shape3D> &p_shape, const Vector3 &p_position) {
	RigidBody3D *b = memnew(RigidBody3D);
	b->set_position(p_position);
	hw::add_shape(b, p_shape);
	p_scene.root()->add_child(b);
	return b;
}

StaticBody3D *floor_box(testenv::Scene &p_scene, float p_half) {
	return hw::static_box(p_scene, Vector3(0, -0.5f, 0), Vector3(2 * p_half, 1.0f, 2 * p_half));
}

} // namespace

TEST_F(CrossCheck, FreeFallWithAndWithoutDamping) {
	RUN_ENGINE_OR_SKIP("fall", engine);
	testenv::Scene scene;
	RigidBody3D *plain = body_with(scene, hw::sphere(0.5f), Vector3(0, 100, 0));
	RigidBody3D *damped = body_with(scene, hw::sphere(0.5f), Vector3(5, 100, 0));
	damped->set_linear_damp(0.6f); // added to the world's 0.1, in 3.2 as in 4.x's COMBINE mode
	Figures host;
	run_host(scene, 120, [&](int f) {
		if (f % 20 == 0) {
			host[key("plain", f)] = { plain->get_position().y, plain->get_linear_velocity().y };
			host[key("damped", f)] = { damped->get_position().y, damped->get_linear_velocity().y };
		}
	});
	// The same arithmetic in float: only rounding may differ.
	compare(engine, host, [](const std::string &, size_t) { return 2e-4; });
}

TEST_F(CrossCheck, ABoxSettlesOnAFloorAndFallsAsleep) {
	RUN_ENGINE_OR_SKIP("settle", engine);
	testenv::Scene scene;
	floor_box(scene, 20.0f);
	RigidBody3D *box = body_with(scene, hw::box(Vector3(1, 1, 1)), Vector3(0, 2, 0));
	Figures host;
	int asleep_at = -1;
	run_host(scene, 240, [&](int f) {
		if (box->is_sleeping() && asleep_at < 0) {
			asleep_at = f;
		}
		if (f % 10 == 0) {
			host[key("box", f)] = { box->get_position().y, box->get_linear_velocity().y };
		}
		if (f == 240) {
			host["asleep"] = { (double)asleep_at };
		}
	});
	// Falling: the same arithmetic. At rest: see the list above.
	compare(engine, host, [](const std::string &p_label, size_t p_index) {
		if (p_label == "asleep") {
			return 100.0;
		}
		return p_index == 0 ? 0.001 : 0.01;
	});
}

TEST_F(CrossCheck, BoxesSlideToAStopStraightAndDiagonally) {
	RUN_ENGINE_OR_SKIP("slide", engine);
	testenv::Scene scene;
	floor_box(scene, 50.0f);
	Ref<PhysicsMaterial> material;
	material.instantiate();
	material->set_friction(0.5f);
	auto make = [&](float p_x, const Vector3 &p_velocity) {
		RigidBody3D *b = body_with(scene, hw::box(Vector3(1, 1, 1)), Vector3(p_x, 0.49f, 0));
		b->set_physics_material_override(material);
		b->set_linear_velocity(p_velocity);
		b->set_can_sleep(false);
		return b;
	};
	RigidBody3D *straight = make(0.0f, Vector3(4, 0, 0));
	RigidBody3D *diagonal = make(-10.0f, Vector3(3, 0, 3));
	Figures host;
	run_host(scene, 90, [&](int f) {
		if (f % 10 == 0) {
			host[key("straight", f)] = { straight->get_position().x, straight->get_position().y, straight->get_linear_velocity().x };
			host[key("diagonal", f)] = { diagonal->get_position().x, diagonal->get_position().z, diagonal->get_linear_velocity().length() };
		}
	});
	// Friction 0.5 (the smaller of 0.5 and the floor's 1) stops the boxes at 4.9 m/s^2 whichever
	// way they slide: a square friction limit would stop the diagonal one about 40 % harder.
	compare(engine, host, [](const std::string &p_label, size_t p_index) {
		if (p_label.rfind("straight", 0) == 0 && p_index == 1) {
			return 0.015; // the height (see above)
		}
		return p_index == 2 ? 0.07 : 0.025;
	});
}

TEST_F(CrossCheck, RaysHitBoxesAndSpheres) {
	RUN_ENGINE_OR_SKIP("rays", engine);
	testenv::Scene scene;
	StaticBody3D *box = memnew(StaticBody3D);
	hw::add_shape(box, hw::box(Vector3(2, 1, 4)));
	box->set_transform(Transform3D(Basis(Vector3(0, 1, 0), 0.5f), Vector3(0, 1, 0)));
	scene.root()->add_child(box);
	StaticBody3D *ball = memnew(StaticBody3D);
	hw::add_shape(ball, hw::sphere(1.5f));
	ball->set_position(Vector3(6, 2, 0));
	scene.root()->add_child(ball);
	scene.physics_frames(2);
	Figures host;
	auto cast = [&](const char *p_name, const Vector3 &p_from, const Vector3 &p_to, bool p_from_inside = false) {
		Ref<PhysicsRayQueryParameters3D> q = PhysicsRayQueryParameters3D::create(p_from, p_to);
		q->set_hit_from_inside(p_from_inside);
		const Dictionary hit = scene.root()->get_world_3d()->get_direct_space_state()->intersect_ray(q);
		if (hit.is_empty()) {
			host[p_name] = { NAN };
			return;
		}
		EXPECT_EQ((int)hit["face_index"], -1) << p_name;
		const Vector3 p = hit["position"];
		const Vector3 n = hit["normal"];
		host[p_name] = { p.x, p.y, p.z, n.x, n.y, n.z };
	};
	cast("box_down", Vector3(0.3f, 5, 0.2f), Vector3(0.3f, -5, 0.2f));
	cast("box_side", Vector3(-5, 1.2f, 0.4f), Vector3(5, 1.2f, 0.4f));
	cast("box_slant", Vector3(-3, 4, -3), Vector3(2, -1, 1));
	cast("box_miss", Vector3(-5, 3, 0), Vector3(5, 3, 0));
	cast("ball_down", Vector3(6.5f, 9, 0.3f), Vector3(6.5f, -9, 0.3f));
	cast("ball_side", Vector3(0, 2.5f, 3), Vector3(12, 2.5f, -3));
	cast("ball_graze", Vector3(4, 3.6f, -5), Vector3(4, 3.6f, 5));
	cast("box_inside", Vector3(0, 1, 0), Vector3(0, 1, 5));
	cast("ball_inside", Vector3(6, 2, 0), Vector3(9, 2, 0));
	// Boxes: exact to float rounding. Spheres: see above.
	compare(engine, host, [](const std::string &p_label, size_t p_index) {
		if (p_label.rfind("ball", 0) == 0 || p_label == "box_miss") {
			return p_index < 3 ? 0.002 : 0.03;
		}
		return 1e-4;
	});
}

TEST_F(CrossCheck, AFourWheelCarSettlesAcceleratesBrakesAndTurns) {
	RUN_ENGINE_OR_SKIP("vehicle", engine);
	testenv::Scene scene;
	floor_box(scene, 25.0f);
	hw::Car car = hw::make_car(scene.root(), Vector3(0, 1.0f, 0));
	Figures host;
	// The script reads the chassis velocity that the engine hands the node before the wheel
	// step, and the wheel rpm from after it: the rpm is one wheel step newer than the rest.
	run_host(
			scene, 481,
			[&](int f) {
				if (f % 20 == 0) {
					const Vector3 p = car.body->get_position();
					const Vector3 z = car.body->get_global_transform().basis.get_column(2);
					host[key("car", f)] = { p.x, p.y, p.z, car.body->get_linear_velocity().length(), z.x, z.z, 0.0 };
				}
				if (f % 20 == 1 && f > 1) {
					host[key("car", f - 1)][6] = car.wheels[0]->get_rpm();
				}
			},
			[&](int f) {
				if (f == 120) {
					hw::drive(car, 1500.0f, 0.0f, 0.0f);
				} else if (f == 240) {
					hw::drive(car, 0.0f, 40.0f, 0.0f);
				} else if (f == 300) {
					hw::drive(car, 1000.0f, 0.0f, 0.3f);
				}
			});
	// x y z, speed, heading x z, rpm of the front left wheel. Once the brakes hold the car, each
	// wheel's own stop impulse overshoots and the car trembles (0.073 and 0.032 m/s at frames 280
	// and 300, in 3.2 as in the host).
	compare(engine, host, [](const std::string &p_key, size_t p_index) {
		static const double tolerance[] = { 0.01, 0.001, 0.01, 0.002, 0.002, 0.002, 0.2 };
		return tolerance[p_index];
	});
}
