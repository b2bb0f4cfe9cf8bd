#pragma once
// The demo runner's scenarios. Each scenario lives in its own tools/scenario_*.cpp and registers
// itself with DEMO_SCENARIO; the library is already loaded when it runs, and it drives the
// library's classes through the class database, as a game script would.

#include <functional>
#include <string>
#include <vector>

namespace demo {

struct Context {
	std::string out_dir; // where scenarios write their files (PNG images and so on)
	bool quiet = false;  // print only the summary lines
};

struct Scenario {
	std::string name;
	std::string description;
	// Returns true on success; fills a one-line summary.
	std::function<bool(const Context &, std::string &r_summary)> run;
};

std::vector<Scenario> &scenarios();

struct Register {
	Register(const char *p_name, const char *p_description, std::function<bool(const Context &, std::string &)> p_run) {
		scenarios().push_back({ p_name, p_description, std::move(p_run) });
	}
};

} // namespace demo

#define DEMO_SCENARIO(m_id, m_name, m_description) \
	static bool m_id(const demo::Context &ctx, std::string &summary); \
	static demo::Register m_id##_registration(m_name, m_description, &m_id); \
	static bool m_id(const demo::Context &ctx, std::string &summary)
