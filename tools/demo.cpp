// The demo runner: loads libbrindorf2 through the host engine, the way Godot loads the extension,
// and shows what it registers and does.
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <host/engine_class_db.hpp>
#include <host/error_channel.hpp>
#include <host/extension_loader.hpp>

#include "demo.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace godot;

namespace {

// Builds the type text shown in signatures: an object with a known class prints that class name,
// NIL prints "void" (a method with no return value), and any other type prints its Variant type
// name.
std::string type_name(const PropertyInfo &p_info) {
	if (p_info.type == Variant::OBJECT && !p_info.class_name.is_empty()) {
		return p_info.class_name._host_std();
	}
	if (p_info.type == Variant::NIL) {
		return "void";
	}
	return Variant::get_type_name(p_info.type)._host_std();
}

// Prints every extension class with its parent, then one signature line per bound method, then
// each property with its setter and getter; argument index -1 asks a method for its return type.
void list_classes() {
	for (const StringName &name : host::EngineClassDB::extension_classes()) {
		const host::ClassRecord *rec = host::EngineClassDB::find(name);
		printf("%s (%s)\n", name._host_std().c_str(), rec->parent._host_std().c_str());
		for (MethodBind *m : rec->methods) {
			std::string line = "  " + std::string(m->is_static() ? "static " : "") + type_name(m->get_argument_info(-1)) + " " + m->get_name()._host_std() + "(";
			// Default values belong to the trailing arguments. With 5 arguments and 2 defaults,
			// first_default is 3, so argument 3 shows defaults[0] and argument 4 shows
			// defaults[1].
			int first_default = m->get_argument_count() - m->get_default_argument_count();
			for (int i = 0; i < m->get_argument_count(); i++) {
				if (i) {
					line += ", ";
				}
				const std::vector<StringName> &names = m->get_argument_names();
				// Arguments without a registered name are printed as "arg" plus their index, for
				// example "arg2".
				line += (i < (int)names.size() ? names[(size_t)i]._host_std() : "arg" + std::to_string(i)) + ": " + type_name(m->get_argument_info(i));
				if (i >= first_default) {
					line += " = " + m->get_default_arguments()[(size_t)(i - first_default)].stringify()._host_std();
				}
			}
			line += ")";
			if (m->is_const()) {
				line += " const";
			}
			printf("%s\n", line.c_str());
		}
		for (const host::PropertyRecord &p : rec->properties) {
			printf("  property %s: %s (%s / %s)\n", p.info.name._host_std().c_str(), Variant::get_type_name(p.info.type)._host_std().c_str(),
					p.setter._host_std().c_str(), p.getter._host_std().c_str());
		}
	}
}

void usage() {
	printf("usage: brindorf2_demo [--list] [--classes] [--scenario NAME] [--out DIR] [--library PATH]\n");
	for (const demo::Scenario &s : demo::scenarios()) {
		printf("  %-14s %s\n", s.name.c_str(), s.description.c_str());
	}
}

} // namespace

// The list is a function-local static, so the static Register objects in other files can push into
// it during their initialization, whatever order those files are initialized in.
std::vector<demo::Scenario> &demo::scenarios() {
	static std::vector<demo::Scenario> list;
	return list;
}

int main(int argc, char **argv) {
	std::string library = BRINDORF2_LIBRARY_PATH;
	std::string only;
	bool classes = false;
	demo::Context ctx;
	ctx.out_dir = "out";
	// Options that take a value consume the next argument only if one follows; a trailing "--out"
	// with nothing after it falls through to usage and exit code 2.
	for (int i = 1; i < argc; i++) {
		if (!strcmp(argv[i], "--library") && i + 1 < argc) {
			library = argv[++i];
		} else if (!strcmp(argv[i], "--scenario") && i + 1 < argc) {
			only = argv[++i];
		} else if (!strcmp(argv[i], "--out") && i + 1 < argc) {
			ctx.out_dir = argv[++i];
		} else if (!strcmp(argv[i], "--classes")) {
			classes = true;
		} else if (!strcmp(argv[i], "--list") || !strcmp(argv[i], "--help")) {
			usage();
			return 0;
		} else {
			usage();
			return 2;
		}
	}
	// The result is not checked, so a directory that already exists is accepted as it is.
	mkdir(ctx.out_dir.c_str(), 0755);

	host::ExtensionLoader loader;
	if (!loader.open_library(library)) {
		fprintf(stderr, "demo: could not load %s\n", library.c_str());
		return 1;
	}
	// Runs before the class listing and the scenarios, which look up the library's classes in the
	// class database.
	loader.initialize_levels();
	// When no scenario is linked in, the class list is printed even without "--classes".
	if (classes || demo::scenarios().empty()) {
		printf("== classes registered by %s\n", library.c_str());
		list_classes();
	}
	int ran = 0, failed = 0;
	for (const demo::Scenario &s : demo::scenarios()) {
		if (!only.empty() && s.name != only) {
			continue;
		}
		printf("== %s: %s\n", s.name.c_str(), s.description.c_str());
		// Flushing here makes the header visible even if the scenario then stops the process.
		fflush(stdout);
		std::string summary;
		bool ok = s.run(ctx, summary);
		printf("-- %s %s: %s\n", s.name.c_str(), ok ? "ok" : "FAILED", summary.c_str());
		ran++;
		failed += ok ? 0 : 1;
	}
	// A "--scenario" name that matches nothing exits with code 2, after closing the library.
	if (!only.empty() && ran == 0) {
		fprintf(stderr, "demo: no scenario named '%s'\n", only.c_str());
		loader.close();
		return 2;
	}
	if (ran) {
		printf("== %d scenario(s), %d failed; output in %s/\n", ran, failed, ctx.out_dir.c_str());
	}
	loader.close();
	// Exit code 1 means at least one scenario failed.
	return failed ? 1 : 0;
}
