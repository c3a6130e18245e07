"""Timing shared by the comparison scripts.

The anchors run on Debian's OpenBLAS: the environment may pin its kernel
(OPENBLAS_CORETYPE, OPENBLAS_L2_SIZE), so python_comparison.h starts the
scripts without those variables, and blas() says which library and kernel
threadpoolctl sees."""
import os
import resource
import statistics
import subprocess
import time

from threadpoolctl import threadpool_info, threadpool_limits

CORES = os.cpu_count()


def runs_of(f, runs=7):
    """Wall and processor times of runs calls of f, in ms."""
    wall, cpu = [], []
    for _ in range(runs):
        t, c = time.perf_counter(), time.process_time()
        f()
        wall.append((time.perf_counter() - t) * 1000)
        cpu.append((time.process_time() - c) * 1000)
    return wall, cpu


def process_runs(command, cwd, env, runs):
    """Wall and processor times (s) of runs of command, a program started
    with its output dropped; processor time is the child's, as rusage
    counts it."""
    wall, cpu = [], []
    for _ in range(runs):
        start, used = time.perf_counter(), resource.getrusage(resource.RUSAGE_CHILDREN)
        subprocess.run(command, cwd=cwd, env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wall.append(time.perf_counter() - start)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu.append(after.ru_utime + after.ru_stime - used.ru_utime - used.ru_stime)
    return wall, cpu


def blas():
    """The BLAS numpy calls, its kernel and its version, for the report."""
    found = [p for p in threadpool_info() if p["user_api"] == "blas"]
    return ", ".join("%s %s (%s kernel)" % (p["internal_api"], p["version"], p.get("architecture")) for p in found)


def both(f):
    """f on one thread: best and median of its processor times, best wall
    time; then on every core, best wall time; in ms. On a loaded machine the
    one-thread processor times are the figures to hold against the
    benchmarks' CPU column."""
    with threadpool_limits(limits=1):
        wall, cpu = runs_of(lambda: f(1))
    with threadpool_limits(limits=CORES):
        every, _ = runs_of(lambda: f(CORES))
    return min(cpu), statistics.median(cpu), min(wall), min(every)


def report(title, rows):
    """Prints one line per (name, both(...), note)."""
    print(title)
    print("  BLAS: " + blas())
    for name, (cpu, median, wall, every), note in rows:
        print("  %-15s one thread: CPU best %8.1f ms, median %8.1f ms (wall best %8.1f ms); %d cores %8.1f ms%s" % (
            name, cpu, median, wall, CORES, every, "  [" + note + "]" if note else ""))
