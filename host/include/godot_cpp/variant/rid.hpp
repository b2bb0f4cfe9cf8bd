#pragma once
#pragma GCC visibility push(default)
#include <cstdint>
#include <functional>

namespace godot {

// Opaque handle to a server-side object; 0 is the invalid handle.
class RID {
	uint64_t _id = 0;

public:
	RID() {}
	bool is_valid() const { return _id != 0; }
	int64_t get_id() const { return (int64_t)_id; }
	bool operator==(const RID &p_other) const { return _id == p_other._id; }
	bool operator!=(const RID &p_other) const { return _id != p_other._id; }
	bool operator<(const RID &p_other) const { return _id < p_other._id; }

	// Servers of the host mint handles through this.
	static RID _host_from_id(uint64_t p_id) {
		RID r;
		r._id = p_id;
		return r;
	}
};

} // namespace godot

template <>
struct std::hash<godot::RID> {
	size_t operator()(const godot::RID &p_r) const { return std::hash<int64_t>()(p_r.get_id()); }
};
#pragma GCC visibility pop
