// Box inertia that the control torques cannot use is refused, and the inertia stays as it was.
#include "heli_fixture.hpp"

#include <godot_cpp/core/memory.hpp>
#include <host/error_channel.hpp>

#include <cmath>

using namespace godot;

TEST(HeliBadInput, BoxInertiaThatIsNotFiniteOrIsNegativeIsRefused) {
	struct Row {
		const char *what;
		Vector3 size;
		float k;
	};
	const Row rows[] = {
		{ "NaN size", Vector3(2, NAN, 4), 1 },
		{ "infinite size", Vector3(INFINITY, 3, 4), 1 },
		{ "NaN k", Vector3(2, 3, 4), NAN },
		{ "infinite k", Vector3(2, 3, 4), INFINITY },
		{ "negative k", Vector3(2, 3, 4), -0.5f },
		{ "size whose square overflows", Vector3(1e20f, 3, 4), 1 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		HeliBody *heli = memnew(HeliBody);
		heli->set_mass(12);
		// A valid inertia to return to: mass 12 over 12, times the squares of the other two sides,
		// gives (9 + 16, 4 + 16, 4 + 9) = (25, 20, 13). Each refused row is then checked against
		// this value.
		heli->set_box_inertia(Vector3(2, 3, 4), 1);
		// Opened after the valid call, so only the error from the refused call is counted.
		host::ErrorCapture capture;
		heli->call("set_box_inertia", r.size, r.k);
		EXPECT_EQ(capture.count(), 1u);
		EXPECT_EQ(heli->get_inertia(), Vector3(25, 20, 13));
		memdelete(heli);
	}
}
