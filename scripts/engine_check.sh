#!/usr/bin/env bash
# Builds the engine extension against godot-cpp in ../shared (beside the clone) for Linux and, cross-
# compiled with MinGW-w64, for Windows; installs each into a scratch Godot project folder and checks
# what the engine will load: the library exports exactly the entry symbol, carries the name the
# .gdextension gives and, on Windows, needs no DLL beyond the system's own.
# The API file in ../shared is for compiling and linking only: these libraries are never loaded.
# Exits 0 with a note when ../shared is absent (a user's clone).
set -euo pipefail
cd "$(dirname "$0")/.."

godot_cpp=../shared/godot-cpp
api_file=../shared/godot-api/extension_api-4-7-compilecheck.json
if [ ! -f "$godot_cpp/CMakeLists.txt" ] || [ ! -f "$api_file" ]; then
	echo "engine build skipped: ../shared/godot-cpp and ../shared/godot-api are not beside this clone (CI lays them there)"
	exit 0
fi
godot_cpp=$(cd "$godot_cpp" && pwd)
api_file=$(cd "$(dirname "$api_file")" && pwd)/$(basename "$api_file")

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
	echo "engine build: installing g++-mingw-w64-x86-64-posix"
	SUDO=""
	[ "$(id -u)" -ne 0 ] && SUDO="sudo"
	export DEBIAN_FRONTEND=noninteractive
	$SUDO apt-get update -q
	$SUDO apt-get install -y -q --no-install-recommends g++-mingw-w64-x86-64-posix
fi

jobs=$(nproc 2>/dev/null || echo 2)
# godot-cpp's generator runs from its own folder: keep Python from leaving bytecode there (CI's copy
# of ../shared is read-only, but not to root).
export PYTHONDONTWRITEBYTECODE=1
shared_before=$(find "$godot_cpp" -printf '%p %s %T@\n' | sort)

fail() {
	echo "engine build: $*" >&2
	exit 1
}

# The path the .gdextension names for a platform key (linux.debug.x86_64, ...), relative to the project.
gdextension_path() {
	local file=$1 key=$2 line
	line=$(grep -E "^$key[[:space:]]*=" "$file") || fail "$file names no $key"
	line=${line#*\"res://}
	echo "${line%\"*}"
}

# Each installed .gdextension entry for the platform must exist; prints the one file they name.
check_gdextension() {
	local project=$1 platform=$2 names=() key rel
	grep -qE '^entry_symbol[[:space:]]*=[[:space:]]*"brindorf2_init"' "$project/brindorf2.gdextension" \
		|| fail "the installed .gdextension does not name brindorf2_init as its entry symbol"
	for key in "$platform.debug.x86_64" "$platform.release.x86_64"; do
		rel=$(gdextension_path "$project/brindorf2.gdextension" "$key")
		[ -f "$project/$rel" ] || fail "$key names res://$rel, which the install did not put into the project"
		names+=("$rel")
	done
	[ "${names[0]}" = "${names[1]}" ] || fail "debug and release name different files for $platform"
	echo "${names[0]}"
}

configure() {
	local dir=$1
	shift
	cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDORF2_GODOT_CPP="$godot_cpp" \
		-DGODOTCPP_CUSTOM_API_FILE="$api_file" "$@" >"$scratch/configure.log" 2>&1 \
		|| { cat "$scratch/configure.log"; fail "configure of $dir failed"; }
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "-- Linux (godot-cpp template_debug)"
start=$SECONDS
configure build-godot
cmake --build build-godot -j "$jobs" >/dev/null || { cmake --build build-godot; fail "Linux build failed"; }
cmake --install build-godot --prefix "$scratch/linux" >/dev/null
lib=$(check_gdextension "$scratch/linux" linux)
exports=$(nm -D --defined-only "$scratch/linux/$lib" | awk '{print $3}')
[ "$exports" = "brindorf2_init" ] || fail "$lib exports more than brindorf2_init: $(echo $exports)"
echo "$lib exports only brindorf2_init ($((SECONDS - start)) s)"

echo "-- Windows (MinGW-w64 cross-compile, godot-cpp template_debug)"
start=$SECONDS
configure build-godot-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build build-godot-windows -j "$jobs" >/dev/null || { cmake --build build-godot-windows; fail "Windows build failed"; }
cmake --install build-godot-windows --prefix "$scratch/windows" >/dev/null
dll=$(check_gdextension "$scratch/windows" windows)
pe=$(x86_64-w64-mingw32-objdump -p "$scratch/windows/$dll")
exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$pe" | awk '/^\t\[/ {print $NF}')
[ "$exports" = "brindorf2_init" ] || fail "$dll exports more than brindorf2_init: $(echo $exports)"
own_name=$(awk '/^Name[[:space:]]/ {print $NF; exit}' <<<"$pe")
[ "$own_name" = "$(basename "$dll")" ] || fail "$dll calls itself $own_name"
imports=$(awk '/DLL Name:/ {print $3}' <<<"$pe")
# The MinGW runtime (libstdc++-6, libgcc_s_seh-1, libwinpthread-1) is linked in statically; only
# DLLs every Windows has may be imported.
system_dll='^(kernel32|msvcrt|ucrtbase|ntdll|user32|advapi32|bcrypt|api-ms-win-[a-z0-9-]+)\.dll$'
for d in $imports; do
	grep -qiE "$system_dll" <<<"$d" || fail "$dll imports $d, which Windows does not ship"
done
echo "$dll exports only brindorf2_init, imports $(echo $imports) ($((SECONDS - start)) s)"

[ "$shared_before" = "$(find "$godot_cpp" -printf '%p %s %T@\n' | sort)" ] || fail "the build wrote into $godot_cpp"
