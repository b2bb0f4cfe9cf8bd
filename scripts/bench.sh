#!/usr/bin/env bash
# Builds Release and runs every benchmark in bench/, then prints one table:
# operation, work size, ns per element and throughput.
# Benchmarks report elements with state.SetItemsProcessed() and name the work size and its unit
# with state.SetLabel("6561 cells") (the unit of "ns per element" is the label's last word).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
command -v python3 >/dev/null 2>&1 || { export DEBIAN_FRONTEND=noninteractive; apt-get update -q && apt-get install -y -q python3; }

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDORF2_BENCH=ON >/dev/null
cmake --build build-rel -j "$jobs" >&2

out=build-rel/bench-results
mkdir -p "$out"
rm -f "$out"/*.json
for b in build-rel/bench_*; do
	[ -x "$b" ] || continue
	name=$(basename "$b")
	echo "running $name" >&2
	"$b" --benchmark_format=console --benchmark_out="$out/$name.json" --benchmark_out_format=json --benchmark_min_time="${BENCH_MIN_TIME:-0.3}" >&2
done

python3 - "$out" <<'PY'
import json, os, sys
rows = []
for f in sorted(os.listdir(sys.argv[1])):
    if not f.endswith('.json'):
        continue
    data = json.load(open(os.path.join(sys.argv[1], f)))
    for b in data.get('benchmarks', []):
        if b.get('run_type') == 'aggregate':
            continue
        label = b.get('label', '')
        ips = b.get('items_per_second')
        unit = label.split()[-1] if label else 'iteration'
        if ips:
            ns = 1e9 / ips
            thr = '%.3g %s/s' % (ips, unit)
        else:
            scale = {'ns': 1, 'us': 1e3, 'ms': 1e6, 's': 1e9}[b.get('time_unit', 'ns')]
            ns = b['real_time'] * scale
            thr = '%.3g /s' % (1e9 / ns) if ns else '-'
        rows.append((b['name'], label or '-', '%.2f ns/%s' % (ns, unit.rstrip('s') if unit.endswith('s') and unit != 'pass' else unit), thr))
w = [max(len(r[i]) for r in rows + [('operation', 'work size', 'per element', 'throughput')]) for i in range(4)]
fmt = '| ' + ' | '.join('%%-%ds' % x for x in w) + ' |'
print(fmt % ('operation', 'work size', 'per element', 'throughput'))
print('|' + '|'.join('-' * (x + 2) for x in w) + '|')
for r in rows:
    print(fmt % r)
PY
