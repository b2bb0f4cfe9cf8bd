// Loading the library as the engine does: entry point, version check, initialisation levels,
// registration order and unregistration.
#include "host_env.hpp"

#include <godot_cpp/core/class_db.hpp>
#include <host/engine_class_db.hpp>
#include <host/error_channel.hpp>
#include <host/extension_loader.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

using godot::StringName;

namespace {

// Expected class names in the exact order the library registers them. Registration logs are
// compared against this list and unregistration logs against its reverse, so a change in
// registration order must be mirrored here.
const std::vector<std::string> kClasses = { "CarBody", "AircraftBody", "HeliBody", "VegScatter", "GrassField", "VegBuilder", "TrunkField", "CanopyShadow" };

// Converts engine names to std::string through _host_std, so gtest can compare whole lists and
// print readable differences.
std::vector<std::string> names(const std::vector<StringName> &p_list) {
	std::vector<std::string> out;
	for (const StringName &n : p_list) {
		out.push_back(n._host_std());
	}
	return out;
}

// True as soon as any one expected class is in the host class database; used both to show nothing
// registered too early and that unregistration removed everything.
bool any_class_registered() {
	for (const std::string &c : kClasses) {
		if (host::EngineClassDB::exists(StringName(c.c_str()))) {
			return true;
		}
	}
	return false;
}

// Loads either the built shared library or the copy linked into this program.
struct LoadMode {
	// label becomes the suffix of each test instance name; from_file chooses between opening the
	// built shared library and calling the entry point linked into this program.
	const char *label;
	bool from_file;
};

// Each TEST_P below runs once per LoadMode, so every expectation must hold whether the library was
// loaded from disk or linked in.
class LoaderTest : public testing::TestWithParam<LoadMode> {
protected:
	// Clears the registration and unregistration logs before each test, so a test's log
	// comparisons see only the loads it made itself.
	void SetUp() override { host::EngineClassDB::clear_logs(); }

	// Returns the loader's own success result; a refused engine gives false here, which the
	// refusal tests expect.
	bool open(host::ExtensionLoader &p_loader) {
		if (GetParam().from_file) {
			return p_loader.open_library(BRINDORF2_LIBRARY_PATH);
		}
		return p_loader.open_entry(&brindorf2_init);
	}
};

} // namespace

TEST_P(LoaderTest, EntryAcceptsEngine47AndDeclaresSceneLevel) {
	// The engine version is set explicitly to 4.7.0, the lowest version this file expects to be
	// accepted.
	host::ExtensionLoader loader(host::EngineVersion{ 4, 7, 0 });
	ASSERT_TRUE(open(loader));
	const GDExtensionInitialization &init = loader.initialization();
	EXPECT_EQ(init.minimum_initialization_level, GDEXTENSION_INITIALIZATION_SCENE);
	EXPECT_NE(init.initialize, nullptr);
	EXPECT_NE(init.deinitialize, nullptr);
	EXPECT_NE(init.userdata, nullptr);
	// Nothing is registered before the levels are raised.
	EXPECT_FALSE(any_class_registered());
}

// CORE and SERVERS are raised first and must register nothing; SCENE registers every class, each
// logged with the SCENE level, and EDITOR adds nothing more.
TEST_P(LoaderTest, ClassesRegisterOnlyAtSceneInOrder) {
	host::ExtensionLoader loader;
	ASSERT_TRUE(open(loader));
	for (GDExtensionInitializationLevel level : { GDEXTENSION_INITIALIZATION_CORE, GDEXTENSION_INITIALIZATION_SERVERS }) {
		loader.initialize_level(level);
		EXPECT_FALSE(any_class_registered()) << "level " << level;
	}
	loader.initialize_level(GDEXTENSION_INITIALIZATION_SCENE);
	std::vector<std::string> registered;
	for (const auto &r : host::EngineClassDB::registration_log()) {
		registered.push_back(r.first._host_std());
		EXPECT_EQ(r.second, GDEXTENSION_INITIALIZATION_SCENE) << r.first._host_std();
	}
	EXPECT_EQ(registered, kClasses);
	// The log size after SCENE is kept so raising EDITOR can be shown to append no entries.
	size_t after_scene = host::EngineClassDB::registration_log().size();
	loader.initialize_level(GDEXTENSION_INITIALIZATION_EDITOR);
	EXPECT_EQ(host::EngineClassDB::registration_log().size(), after_scene);
	// The loader lowers the levels itself when it closes.
	loader.close();
}

// initialize_levels raises every level at once; each record's info holds the creation info the
// library passed when registering that class.
TEST_P(LoaderTest, ParentsAndFlagsOfEachRegistration) {
	host::ExtensionLoader loader;
	ASSERT_TRUE(open(loader));
	loader.initialize_levels();
	const std::vector<std::pair<std::string, std::string>> parents = {
		{ "CarBody", "VehicleBody3D" }, { "AircraftBody", "RigidBody3D" }, { "HeliBody", "RigidBody3D" }, { "VegScatter", "RefCounted" },
		{ "GrassField", "MultiMeshInstance3D" }, { "VegBuilder", "RefCounted" }, { "TrunkField", "Node3D" }, { "CanopyShadow", "RefCounted" }
	};
	for (const auto &p : parents) {
		const host::ClassRecord *rec = host::EngineClassDB::find(p.first.c_str());
		ASSERT_NE(rec, nullptr) << p.first;
		EXPECT_EQ(rec->parent._host_std(), p.second);
		EXPECT_TRUE(rec->is_extension);
		EXPECT_FALSE(rec->info.is_virtual);
		EXPECT_FALSE(rec->info.is_abstract);
		EXPECT_TRUE(rec->info.is_exposed);
		EXPECT_FALSE(rec->info.is_runtime);
		EXPECT_EQ(rec->info.icon_path, nullptr);
		EXPECT_EQ(rec->info.reference_func, nullptr);
		EXPECT_EQ(rec->info.unreference_func, nullptr);
		EXPECT_EQ(rec->info.get_virtual_call_data_func, nullptr);
		EXPECT_EQ(rec->info.call_virtual_with_data_func, nullptr);
		EXPECT_NE(rec->info.create_instance_func, nullptr);
		EXPECT_NE(rec->info.free_instance_func, nullptr);
		EXPECT_NE(rec->info.get_virtual_func, nullptr);
		ASSERT_NE(rec->info.class_userdata, nullptr);
		// class_userdata points to a StringName equal to the class's own name, which the check
		// reads through a cast.
		EXPECT_EQ(*static_cast<const StringName *>(rec->info.class_userdata), StringName(p.first.c_str()));
		// No extra properties beyond the bound ones: no property-list callback.
		EXPECT_EQ(rec->info.get_property_list_func, nullptr);
		// No re-creation of instances on reload.
		ASSERT_NE(rec->info.recreate_instance_func, nullptr);
		// The callback exists but, called with a null instance, returns null.
		EXPECT_EQ(rec->info.recreate_instance_func(rec->info.class_userdata, nullptr), nullptr);
	}
}

// Levels are lowered from EDITOR downwards. EDITOR unregisters nothing, SCENE unregisters every
// class in reverse of kClasses, and SERVERS and CORE add no further entries.
TEST_P(LoaderTest, ClassesLeaveInReverseOrderAtSceneDeinitialisation) {
	host::ExtensionLoader loader;
	ASSERT_TRUE(open(loader));
	loader.initialize_levels();
	loader.deinitialize_level(GDEXTENSION_INITIALIZATION_EDITOR);
	EXPECT_TRUE(host::EngineClassDB::unregistration_log().empty());
	EXPECT_TRUE(any_class_registered());
	loader.deinitialize_level(GDEXTENSION_INITIALIZATION_SCENE);
	std::vector<std::string> expected(kClasses.rbegin(), kClasses.rend());
	EXPECT_EQ(names(host::EngineClassDB::unregistration_log()), expected);
	EXPECT_FALSE(any_class_registered());
	loader.deinitialize_level(GDEXTENSION_INITIALIZATION_SERVERS);
	loader.deinitialize_level(GDEXTENSION_INITIALIZATION_CORE);
	EXPECT_EQ(host::EngineClassDB::unregistration_log().size(), kClasses.size());
}

// An engine version paired with the exact error text the loader must report when that version is
// refused.
struct Refusal {
	host::EngineVersion version;
	const char *message;
};

TEST_P(LoaderTest, OldEnginesAreRefusedWithGodotCppMessages) {
	const Refusal cases[] = {
		{ { 4, 0, 0 }, "Cannot load a GDExtension built for Godot 4.1+ in Godot 4.0." },
		{ { 4, 6, 2 }, "Cannot load a GDExtension built for Godot 4.7.0 using an older version of Godot (4.6.2)." },
		{ { 4, 5, 0 }, "Cannot load a GDExtension built for Godot 4.7.0 using an older version of Godot (4.5.0)." },
		// 4.1 to 4.4 lack the version function that godot-cpp asks for first.
		{ { 4, 3, 0 }, "Unable to load GDExtension interface function get_godot_version2()" },
	};
	for (const Refusal &c : cases) {
		// Each case gets its own ErrorCapture and loader, so only that case's messages are
		// searched and no state carries between cases.
		SCOPED_TRACE(c.message);
		host::ErrorCapture capture;
		host::ExtensionLoader loader(c.version);
		EXPECT_FALSE(open(loader));
		EXPECT_TRUE(capture.contains(c.message));
		// The record stays unfilled and no class is ever registered.
		EXPECT_EQ(loader.initialization().initialize, nullptr);
		// Raising levels on a refused loader is still allowed and must register nothing.
		loader.initialize_levels();
		EXPECT_FALSE(any_class_registered());
		loader.close();
	}
}

// Patch, minor and major increases above 4.7.0 all load, register classes, unregister them on
// close and report no errors.
TEST_P(LoaderTest, NewerEnginesAreAccepted) {
	for (host::EngineVersion v : { host::EngineVersion{ 4, 7, 0 }, host::EngineVersion{ 4, 7, 3 }, host::EngineVersion{ 4, 8, 0 }, host::EngineVersion{ 5, 0, 0 } }) {
		SCOPED_TRACE(std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch));
		host::ErrorCapture capture;
		host::ExtensionLoader loader(v);
		ASSERT_TRUE(open(loader));
		loader.initialize_levels();
		EXPECT_TRUE(host::EngineClassDB::exists("CanopyShadow"));
		loader.close();
		EXPECT_FALSE(any_class_registered());
		EXPECT_EQ(capture.count(), 0u);
	}
}

TEST_P(LoaderTest, EngineMissingAnInterfaceFunctionIsRefused) {
	host::ErrorCapture capture;
	host::ExtensionLoader loader;
	// The interface function is removed before open, so the refusal message names it.
	loader.remove_interface_function("object_get_instance_from_id");
	EXPECT_FALSE(open(loader));
	EXPECT_TRUE(capture.contains("Unable to load GDExtension interface function object_get_instance_from_id()"));
	loader.initialize_levels();
	EXPECT_FALSE(any_class_registered());
}

// Two rounds with fresh loaders: a full load and close must leave the host able to load and
// register the same classes again.
TEST_P(LoaderTest, LoadUnloadLoadAgain) {
	for (int round = 0; round < 2; round++) {
		host::ExtensionLoader loader;
		ASSERT_TRUE(open(loader));
		loader.initialize_levels();
		EXPECT_TRUE(host::EngineClassDB::exists("VegScatter"));
		loader.close();
		EXPECT_FALSE(any_class_registered());
	}
}

// The name generator returns the label, so each test appears once with a file suffix and once with
// a linked suffix.
INSTANTIATE_TEST_SUITE_P(Load, LoaderTest, testing::Values(LoadMode{ "file", true }, LoadMode{ "linked", false }), [](const testing::TestParamInfo<LoadMode> &p_info) { return std::string(p_info.param.label); });

// The built file exports the entry point and nothing else.
TEST(LibraryFile, ExportsOnlyTheEntryPoint) {
	// nm -D --defined-only lists the dynamic symbols the file defines; the path is quoted for the
	// shell.
	std::string cmd = std::string("nm -D --defined-only '") + BRINDORF2_LIBRARY_PATH + "'";
	FILE *p = popen(cmd.c_str(), "r");
	ASSERT_NE(p, nullptr);
	std::vector<std::string> symbols;
	char line[512];
	while (fgets(line, sizeof(line), p)) {
		std::string s(line);
		// Strips the trailing newline, and a carriage return if present, so the last field is the
		// bare symbol name.
		while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) {
			s.pop_back();
		}
		size_t sp = s.rfind(' ');
		// nm's 64-bit output puts a 16-digit address and a space first, so column 17 holds the
		// type letter; lines too short for that get an empty type.
		std::string type = s.size() > 17 ? s.substr(17, 1) : "";
		// The name is the last space-separated field; a line without spaces is taken whole.
		std::string name = sp == std::string::npos ? s : s.substr(sp + 1);
		// Absolute symbols (version-script nodes) are not code or data.
		if (type == "A") {
			continue;
		}
		symbols.push_back(name);
	}
	// pclose returns 0 only when nm exited successfully, so an unreadable file fails here rather
	// than passing with no symbols.
	ASSERT_EQ(pclose(p), 0);
	EXPECT_EQ(symbols, std::vector<std::string>{ "brindorf2_init" });
}

// A program that exits with the library still loaded unloads it while static objects are torn
// down; that must not touch storage that is already gone.
TEST(LibraryFile, ExitWithTheLibraryLoadedIsClean) {
	// Flushes stdio before fork, so buffered output is not written twice by parent and child.
	fflush(nullptr);
	pid_t pid = fork();
	ASSERT_GE(pid, 0);
	if (pid == 0) {
		// The child loads the library and calls exit, not _exit, so static destructors run while
		// the library is still loaded; exit code 3 marks a load that registered no CarBody.
		testenv::load_library();
		exit(host::EngineClassDB::exists("CarBody") ? 0 : 3);
	}
	int status = 0;
	// WIFEXITED is false if the child died from a signal during teardown, which fails the test.
	ASSERT_EQ(waitpid(pid, &status, 0), pid);
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0);
}
