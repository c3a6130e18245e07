#!/usr/bin/python3
"""Best and median of a Google Benchmark run with repetitions, from its JSON
output (--benchmark_out=FILE --benchmark_out_format=json), one line per
benchmark: processor time per iteration (wall time for benchmarks timed by
the clock), and every counter (lowest, highest and median).
Usage: summary.py FILE..."""
import json
import statistics
import sys

SCALE = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
PLAIN = {"name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
         "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit", "aggregate_name",
         "aggregate_unit", "label", "error_occurred", "error_message"}


def show(ns):
    for unit in ("s", "ms", "us"):
        if ns >= SCALE[unit]:
            return "%.4g %s" % (ns / SCALE[unit], unit)
    return "%.4g ns" % ns


for path in sys.argv[1:]:
    with open(path) as f:
        runs = [b for b in json.load(f)["benchmarks"] if b.get("run_type") == "iteration"]
    names = list(dict.fromkeys(b["run_name"] for b in runs))
    for name in names:
        mine = [b for b in runs if b["run_name"] == name]
        # Benchmarks timed by the clock (several threads) say so in their name.
        clock = "real_time" if "/real_time" in name else "cpu_time"
        times = [b[clock] * SCALE[b["time_unit"]] for b in mine]
        line = "%-40s %d runs, %s best %s, median %s" % (name, len(times), "wall" if clock == "real_time" else "CPU",
                                                        show(min(times)), show(statistics.median(times)))
        for counter in sorted(set(mine[0]) - PLAIN):
            values = [b[counter] for b in mine if isinstance(b.get(counter), (int, float))]
            if values:
                line += "; %s %.4g to %.4g, median %.4g" % (counter, min(values), max(values),
                                                             statistics.median(values))
        print(line)
