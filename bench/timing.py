"""Timing shared by the comparison scripts.

The anchors run on Debian's OpenBLAS: the environment may pin its kernel
(OPENBLAS_CORETYPE, OPENBLAS_L2_SIZE), so python_comparison.h starts the
scripts without those variables, and blas() says which library and kernel
threadpoolctl sees."""
import os
import time

from threadpoolctl import threadpool_info, threadpool_limits

CORES = os.cpu_count()


def best(f, runs=7):
    """Best wall and processor times of runs calls of f, in ms."""
    wall, cpu = [], []
    for _ in range(runs):
        t, c = time.perf_counter(), time.process_time()
        f()
        wall.append(time.perf_counter() - t)
        cpu.append(time.process_time() - c)
    return min(wall) * 1000, min(cpu) * 1000


def blas():
    """The BLAS numpy calls, its kernel and its version, for the report."""
    found = [p for p in threadpool_info() if p["user_api"] == "blas"]
    return ", ".join("%s %s (%s kernel)" % (p["internal_api"], p["version"], p.get("architecture")) for p in found)


def both(f):
    """f timed on one thread (wall and processor time), then on every core
    (wall time), in ms. On a loaded machine the one-thread processor time is
    the figure to hold against the benchmarks' CPU column."""
    with threadpool_limits(limits=1):
        one = best(lambda: f(1))
    with threadpool_limits(limits=CORES):
        every = best(lambda: f(CORES))
    return one + every[:1]


def report(title, rows):
    """Prints one line per (name, both(...), note)."""
    print(title)
    print("  BLAS: " + blas())
    for name, (wall, cpu, every), note in rows:
        print("  %-15s one thread %8.1f ms (CPU %8.1f ms); %d cores %8.1f ms%s" % (
            name, wall, cpu, CORES, every, "  [" + note + "]" if note else ""))
