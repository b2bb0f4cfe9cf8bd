/*
 * Number-to-text conversion for String, plus the host side of print and the push_error and
 * push_warning family. Integers are formatted digit by digit in any base from 2 to 36, doubles
 * through snprintf, and printing sends kind 0 to stdout and every other kind into the error
 * channel.
 */
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/utility_functions.hpp>
#include <host/error_channel.hpp>

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace godot {

static String from_std(const std::string &p_s) {
	return String(p_s.c_str(), (int64_t)p_s.size());
}

String String::num_int64(int64_t p_num, int p_base, bool p_capitalize_hex) {
	if (p_base == 10) {
		return from_std(std::to_string(p_num));
	}
	bool neg = p_num < 0;
	// Negating in unsigned arithmetic handles INT64_MIN, whose magnitude does not fit in int64_t.
	uint64_t n = neg ? (uint64_t)0 - (uint64_t)p_num : (uint64_t)p_num;
	String s = num_uint64(n, p_base, p_capitalize_hex);
	return neg ? String("-") + s : s;
}

String String::num_uint64(uint64_t p_num, int p_base, bool p_capitalize_hex) {
	// Bases outside 2 to 36 fall back to 10. Example: 255 in base 16 yields "ff", or "FF" when
	// capitalizing.
	if (p_base < 2 || p_base > 36) {
		p_base = 10;
	}
	std::string out;
	// A do/while loop so that zero still produces "0".
	do {
		int d = (int)(p_num % (uint64_t)p_base);
		out.insert(out.begin(), (char)(d < 10 ? '0' + d : (p_capitalize_hex ? 'A' : 'a') + d - 10));
		p_num /= (uint64_t)p_base;
	} while (p_num);
	return from_std(out);
}

String String::num(double p_num, int p_decimals) {
	if (std::isnan(p_num)) {
		return "nan";
	}
	if (std::isinf(p_num)) {
		return p_num > 0 ? "inf" : "-inf";
	}
	char buf[64];
	if (p_decimals < 0) {
		// A negative p_decimals means up to 14 significant digits with trailing zeros dropped,
		// e.g. 0.5 prints as "0.5".
		snprintf(buf, sizeof(buf), "%.14g", p_num);
	} else {
		snprintf(buf, sizeof(buf), "%.*f", p_decimals, p_num);
	}
	return String(buf);
}

String itos(int64_t p_val) {
	return String::num_int64(p_val);
}

String rtos(double p_val) {
	return String::num(p_val);
}

void UtilityFunctions::_host_print(const Variant *const *p_args, int p_count, int p_kind) {
	std::string text;
	for (int i = 0; i < p_count; i++) {
		text += p_args[i]->stringify()._host_std();
	}
	if (p_kind == 0) {
		printf("%s\n", text.c_str());
		return;
	}
	host::ErrorMessage m;
	m.description = text;
	m.function = "push_error";
	// Kind 2 is stored as a warning; any other non-zero kind as an error.
	m.warning = p_kind == 2;
	host::ErrorChannel::print(m);
}

} // namespace godot
