#!/usr/bin/env python3
"""Times the table file loader and saver against Python's csv module and the floors, on the
same file in the same run, and prints every figure with its ratio against the goals.

    python3 bench/table_file_compare.py BUILD/bench/table_file/bench_table_file

The benchmark writes the file (32766 records of 10 fields); this script then reads that very
file with csv (encoding cp1251) and with a plain read and decode.
"""
import csv
import json
import os
import subprocess
import sys
import tempfile
import time


def best_of(runs, action):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        action()
        best = min(best, time.perf_counter() - start)
    return best * 1000.0


def read_with_csv(path):
    with open(path, encoding="cp1251", newline="") as file:
        return sum(1 for _ in csv.reader(file))


def read_and_decode(path):
    with open(path, "rb") as file:
        return len(file.read().decode("cp1251"))


def read_and_decode_utf16(path):
    with open(path, "rb") as file:
        return len(file.read().decode("cp1251").encode("utf-16-le"))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    bench = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="kardovia-bench-")
    path = os.path.join(folder, "table.txt")
    env = dict(os.environ, KARDOVIA_TABLE_FILE=path)
    result = subprocess.run([bench, "--benchmark_format=json", "--benchmark_repetitions=5",
                             "--benchmark_report_aggregates_only=true"],
                            env=env, check=True, capture_output=True, text=True)
    runs = {b["name"]: b for b in json.loads(result.stdout)["benchmarks"]}

    def cpp(name):
        return runs[name + "_median"]["real_time"]

    size = os.path.getsize(path)
    python_csv = best_of(3, lambda: read_with_csv(path))
    python_floor = best_of(5, lambda: read_and_decode(path))
    python_floor_utf16 = best_of(5, lambda: read_and_decode_utf16(path))

    memory = runs["BM_LoadPeakMemory/iterations:3_median"]
    print(f"file: {size} bytes, 32766 records x 10 fields")
    print("figures in ms, medians of 5 runs (C++) and best of 3 to 5 (Python)")
    for heap in ("0", "1"):
        load = cpp(f"BM_LoadTable/fresh_heap:{heap}")
        floor = cpp(f"BM_LoadFloor/fresh_heap:{heap}")
        print(f"load (fresh_heap {heap}):  {load:8.2f}   floor {floor:8.2f}   load/floor {load / floor:5.2f}x (goal <= 3)"
              f"   python csv/load {python_csv / load:6.1f}x (goal >= 10)")
    print(f"python csv:            {python_csv:8.2f}")
    print(f"python read+decode:    {python_floor:8.2f}   (to UTF-16 as well: {python_floor_utf16:.2f})")
    save = cpp("BM_SaveTable")
    flushed = cpp("BM_SaveFloor/flushed:1")
    unflushed = cpp("BM_SaveFloor/flushed:0")
    print(f"save:                  {save:8.2f}   write+flush same bytes {flushed:8.2f}   save/floor {save / flushed:5.2f}x"
          f" (goal <= 3)")
    print(f"                                  write without flush    {unflushed:8.2f}   save/floor "
          f"{save / unflushed:5.2f}x")
    print(f"format only:           {cpp('BM_FormatTable'):8.2f}")
    print(f"copy of the table:     {cpp('BM_CopyTable'):8.2f}   (no file: what the table's shape costs)")
    print(f"peak memory while loading: {memory['peak_MB']:.2f} MB; bound (table {memory['table_MB']:.2f} MB"
          f" + 2 x file {memory['file_MB']:.2f} MB) {memory['bound_MB']:.2f} MB; peak/bound "
          f"{memory['peak_over_bound']:.2f} (goal <= 1)")
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    os.rmdir(folder)


if __name__ == "__main__":
    main()
