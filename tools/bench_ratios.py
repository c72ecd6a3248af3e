#!/usr/bin/env python3
"""Prints the performance ratios of a build, each against its reference in the
same run: start-up to the first frame against the bare window program, the
document's frame against the former frame in bare OpenGL and against the bare
one-triangle program, and edit to pixel against compile, link and first draw
(also in frames of the program over that). Run it under an X server, best on
a Release build:

    xvfb-run -a -s "-screen 0 1920x1080x24" tools/bench_ratios.py build/release

Medians over the repetitions; the machine's load moves every figure, the
ratios much less."""

import argparse
import json
import os
import statistics
import subprocess
import sys


def run(binary, pattern, repetitions):
    """The benchmark runs of one executable as {name: [real times in ms]}."""
    command = [binary, "--benchmark_filter=" + pattern, "--benchmark_format=json",
               "--benchmark_repetitions=%d" % repetitions]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    try:
        report = json.loads(done.stdout.decode("utf-8", "replace"))
    except ValueError:
        sys.exit("%s gave no report (exit code %d)" % (binary, done.returncode))
    times = {}
    for entry in report.get("benchmarks", []):
        if entry.get("run_type") != "iteration" or entry.get("error_occurred"):
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry.get("time_unit", "ns")]
        # The first-frame counter where a benchmark reports one.
        value = entry.get("first_frame_ms", entry["real_time"] * scale)
        times.setdefault(entry["run_name"], []).append(value)
    return times


def median(times, prefix):
    for name, values in times.items():
        if name.startswith(prefix):
            return statistics.median(values)
    sys.exit("no result for " + prefix)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build/release", help="the build folder")
    parser.add_argument("--repetitions", type=int, default=3)
    args = parser.parse_args()
    if "DISPLAY" not in os.environ:
        sys.exit("needs an X server (run under xvfb-run)")
    bench = os.path.join(args.build, "bench", "qv_bench")
    app = os.path.join(args.build, "bench", "qv_bench_app")

    start = run(bench, "BM_ProgramStart/cjk:1|BM_ReferenceBareWindowStart", 1)
    program = median(start, "BM_ProgramStart/cjk:1")
    bare = median(start, "BM_ReferenceBareWindowStart")
    print("start-up to the first frame  %8.1f ms  bare window %8.1f ms  ratio %.2f"
          % (program, bare, program / bare))

    frame = run(bench, "BM_DefaultDocumentFrame/0|BM_BareLiteralPipelineFrame|BM_BareProgramFrame",
                args.repetitions)
    document = median(frame, "BM_DefaultDocumentFrame/0")
    literal = median(frame, "BM_BareLiteralPipelineFrame")
    triangle = median(frame, "BM_BareProgramFrame")
    print("document frame               %8.2f ms  former frame %7.2f ms  ratio %.2f"
          % (document, literal, document / literal))
    print("                                           bare triangle %6.2f ms  ratio %.2f"
          % (triangle, document / triangle))

    edit = run(app, "BM_ProgramFrame/1|BM_EditToPixel|BM_CompileAndLinkAlone/1", 1)
    pixel = median(edit, "BM_EditToPixel/1")
    linked = median(edit, "BM_EditToPixel/0")
    build = median(edit, "BM_CompileAndLinkAlone/1")
    program_frame = median(edit, "BM_ProgramFrame/1")
    print("edit to pixel                %8.1f ms  compile+link+draw %5.1f ms  ratio %.2f"
          % (pixel, build, pixel / build))
    print("                                           frames over it: %.2f (a frame %.1f ms)"
          % ((pixel - build) / program_frame, program_frame))
    print("  with linked programs       %8.1f ms  ratio %.2f  frames over it: %.2f"
          % (linked, linked / build, (linked - build) / program_frame))


if __name__ == "__main__":
    main()
