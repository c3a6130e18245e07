"""Timing shared by the comparison scripts."""
import time


def best(f, runs=5):
    """Best wall and processor times of runs calls of f, in ms."""
    wall, cpu = [], []
    for _ in range(runs):
        t, c = time.perf_counter(), time.process_time()
        f()
        wall.append(time.perf_counter() - t)
        cpu.append(time.process_time() - c)
    return min(wall) * 1000, min(cpu) * 1000
