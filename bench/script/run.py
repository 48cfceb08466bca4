#!/usr/bin/env python3
"""Runs the script runtime's benchmark set against CPython.

Every workload is a script NAME.lua beside NAME.py, which prints the same
result. Each is run on ovscript (the state as the command-line runner opens
it), on ovscript_engine (the state as the engine opens it: its allocator and
memory tag) and on python3, the sides taken in turn, in an order that turns
from run to run; the best processor time of --runs runs counts. The ratio is
runtime seconds / CPython seconds and passes at 0.4 or below. Each row also
shows the share of system time in each side's best run.

Two more checks: creating n distinct live strings costs per string at
n = 2,000,000 at most 1.3 times the cost at n = 125,000; and the time of a
full collection of a state holding 500,000 live strings and one table.

Configures and builds the release tree (default build-rel beside this
checkout's top) unless --no-build is given. Exits 1 when a check fails.
"""
import argparse
import os
import resource
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
WORKLOADS = ["fib", "loops", "array", "hash", "strings", "closures", "methods", "coroutines", "gc", "scan", "tally"]
RATIO_LIMIT = 0.4
LINEAR_LIMIT = 1.3


def build(tree):
    subprocess.run(["cmake", "-S", TOP, "-B", tree, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DOV_SANITIZE=OFF", "-DOV_BUILD_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", tree, "--target", "ovscript", "ovscript_engine"], check=True,
                   stdout=subprocess.DEVNULL)


def cpu_seconds():
    """User and system processor seconds of the finished children."""
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime, usage.ru_stime


def run_once(command, env=None):
    """Processor time (user and system) of one run, its system part, and its
    output. Processor time, not wall time: the machine may be shared."""
    user, system = cpu_seconds()
    result = subprocess.run(command, cwd=HERE, env=env, capture_output=True, text=True)
    after_user, after_system = cpu_seconds()
    if result.returncode != 0:
        sys.exit("%s failed:\n%s" % (" ".join(command), result.stderr))
    return (after_user - user) + (after_system - system), after_system - system, result.stdout


def timed_side_by_side(commands, runs, env=None):
    """Best time of each command over the runs, taken in turn so that a change
    in the machine's load falls on every side alike; the system share of that
    best run; and each one's output (the same every run). The order turns
    from run to run: on a virtual machine a program that follows one that
    freed much memory may pay for the system taking those pages back in."""
    best = [None] * len(commands)
    share = [0.0] * len(commands)
    outputs = [None] * len(commands)
    for run in range(runs):
        for k in range(len(commands)):
            i = (k + run) % len(commands)
            elapsed, system, out = run_once(commands[i], env)
            if outputs[i] is not None and out != outputs[i]:
                sys.exit("%s printed different results from run to run" % " ".join(commands[i]))
            outputs[i] = out
            if best[i] is None or elapsed < best[i]:
                best[i] = elapsed
                share[i] = system / elapsed if elapsed > 0 else 0.0
    return best, share, outputs


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", default=os.path.join(TOP, "build-rel"))
    parser.add_argument("--no-build", action="store_true", help="use the release tree as it is")
    parser.add_argument("--runs", type=int, default=5,
                        help="runs per measurement; the best counts (a short run on a shared machine is noisy)")
    parser.add_argument("--python", default="python3")
    parser.add_argument("workloads", nargs="*", default=WORKLOADS)
    args = parser.parse_args()
    if not args.no_build:
        build(args.build_dir)
    runners = [("ovscript", os.path.join(args.build_dir, "tools", "ovscript")),
               ("engine", os.path.join(args.build_dir, "bench", "script", "ovscript_engine"))]
    failed = False

    print("%-11s %9s %9s %9s %9s %9s  %-6s %s" % ("workload", "python s", "ovscript", "ratio", "engine", "ratio", "result",
                                                 "system share of the best runs: python, ovscript, engine"))
    for name in args.workloads:
        commands = [[args.python, name + ".py"]] + [[runner, name + ".lua"] for _, runner in runners]
        times, shares, outputs = timed_side_by_side(commands, args.runs)
        row = "%-11s %9.3f" % (name, times[0])
        ok = True
        for (label, _), t, out in zip(runners, times[1:], outputs[1:]):
            if out != outputs[0]:
                sys.exit("%s: %s printed %r, python %r" % (name, label, out, outputs[0]))
            ratio = t / times[0]
            ok = ok and ratio <= RATIO_LIMIT
            row += " %9.3f %9.3f" % (t, ratio)
        print(row + "  %-6s %s" % ("pass" if ok else "FAIL", ", ".join("%.0f%%" % (100 * x) for x in shares)))
        failed = failed or not ok

    print()
    costs = {}
    for n in (125000, 2000000):
        times, _, _ = timed_side_by_side([[runner, "livestrings.lua"] for _, runner in runners], args.runs,
                                         dict(os.environ, N=str(n)))
        for (label, _), t in zip(runners, times):
            costs.setdefault(label, []).append(t / n)
    for label, _ in runners:
        small, large = costs[label]
        ok = large / small <= LINEAR_LIMIT
        failed = failed or not ok
        print("live strings, %-8s: %.3f us per string at 125000, %.3f us at 2000000: x%.2f (limit %.1f)  %s"
              % (label, small * 1e6, large * 1e6, large / small, LINEAR_LIMIT, "pass" if ok else "FAIL"))
    _, _, outputs = timed_side_by_side([[runner, "fullgc.lua"] for _, runner in runners], 1)
    for (label, _), out in zip(runners, outputs):
        print("full collection, 500000 live strings, %-8s: %s ms" % (label, out.strip()))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
