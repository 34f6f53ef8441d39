"""The benchmark families in VELK, Python 3 and gforth-fast: answers, times, ratios, peak memory.

Usage: compare.py VELK FOLDER RUNS [FAMILY=N]...

VELK runs each source on a roomy heap and on the palmtop-sized one; the sources are written into
FOLDER, each family at its own size N unless one is given. Any answer that differs from Python's,
and any error from VELK but running out of the small heap, fails the script (exit code 1) once
the table is complete.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # the families module is read from the checkout, which stays clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import families  # noqa: E402

Roomy, Small = 16 << 20, 64 << 10
# Loading takes milliseconds, where a shared machine's noise is as large as the differences.
LoadRuns = 20
velk, generated = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
runs = int(sys.argv[3])
sizes = {family.key: family.size for family in families.FAMILIES}
for argument in sys.argv[4:]:
    key, _, figure = argument.partition("=")
    if key not in sizes or not figure.isdigit():
        sys.exit(f"compare.py: {argument}: give FAMILY=N, FAMILY one of {', '.join(sizes)}")
    sizes[key] = int(figure)
for family in families.FAMILIES:
    problem = family.check(sizes[family.key])
    if problem:
        sys.exit(f"compare.py: the size of {family.key} must be {problem}")
os.makedirs(generated, exist_ok=True)


class Run:
    """One run of a command: wall time, peak resident memory (KB), what it wrote, how it ended.

    The command starts under /usr/bin/time, which reports its peak: a process keeps the largest
    resident size it ever had, across exec too, so a child started straight from this script would
    report at least this script's own size. It runs in the folder of the sources, where a
    program that ran out of memory may leave a file named after the value that took the place of
    its output's name."""

    def __init__(self, argv):
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
                tempfile.NamedTemporaryFile(mode="r") as peak:
            start = time.perf_counter()
            self.status = subprocess.run(["/usr/bin/time", "-q", "-f", "%M", "-o", peak.name] + argv,
                                         stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                         cwd=generated).returncode
            self.seconds = time.perf_counter() - start
            self.peak_kb = int(peak.read().split()[-1])
            out.seek(0)
            err.seek(0)
            self.stdout, self.stderr = out.read().decode(), err.read().decode()

    def answer(self):
        """The numbers printed, as numbers: VELK writes large ones in scientific form."""
        try:
            return [float(word) for word in self.stdout.split()]
        except ValueError:
            return self.stdout.split()


class Figures:
    def __init__(self, results, answer):
        self.median = statistics.median(run.seconds for run in results)
        self.fastest = min(run.seconds for run in results)
        self.peak_kb = max(run.peak_kb for run in results)
        self.answer = answer


def measure(argv, count, velk_heap=None):
    """count runs; gives their Figures, None when VELK ran out of the small heap, or a complaint
    when a run went wrong."""
    results = []
    for _ in range(count):
        run = Run(argv)
        if velk_heap is not None and run.stderr:
            if velk_heap == Small and "Out of memory" in run.stderr:
                return None
            return f"errors: {run.stderr.strip().splitlines()[0]}"
        if run.status != 0:
            return f"exit code {run.status}: {run.stderr.strip()[:200]}"
        results.append(run)
    answers = {tuple(run.answer()) for run in results}
    if len(answers) != 1:
        return f"answers differ between runs: {answers}"
    return Figures(results, list(answers.pop()))


def commands(paths):
    return {
        "velk": ([velk, "--heap", str(Roomy), paths["vlk"]], Roomy),
        "velk 64K": ([velk, "--heap", str(Small), paths["vlk"]], Small),
        "python3": ([sys.executable, paths["py"]], None),
        "gforth-fast": (["gforth-fast", paths["fs"]], None),
    }


def seconds(figure):
    return f"{figure:.3f}" if figure < 100 else f"{figure:.1f}"


def ratio(a, b):
    if a is None or b is None:
        return "-"
    figure = a / b
    return f"{figure:.2f}" if figure < 10 else f"{figure:.1f}" if figure < 100 else f"{figure:.0f}"


columns = [("workload", 24), ("N", 10), ("velk s", 8), ("64K s", 8), ("64K/", 6), ("py s", 7),
           ("gf s", 7), ("v/py", 7), ("v/gf", 7), ("/base", 7), ("KB velk", 8), ("64K", 7),
           ("py", 7), ("gf", 7)]


def row(cells):
    return "".join(f"{cell:<{width}}" if i == 0 else f"{cell:>{width}}"
                   for i, (cell, (_, width)) in enumerate(zip(cells, columns)))


print()
print(f"Median seconds of {runs} runs ({max(runs, LoadRuns)} for loading) of VELK on a "
      f"{Roomy >> 20} MiB heap (velk) and a {Small >> 10} KiB one (64K), python3 (py) and "
      "gforth-fast (gf);\nVELK's roomy time against py's, gf's and its family's base; peak "
      "resident memory in KB.")
print(row([name for name, _ in columns]))
failures = []
loading = {}
for family in families.FAMILIES:
    n = sizes[family.key]
    print(f"{family.key}: {family.title}")
    base = None
    for index, (name, size, paths) in enumerate(families.write_sources(family, n, generated)):
        label = f"  {name}"
        count = max(runs, LoadRuns) if family.key == "load" else runs
        figures = {peer: measure(argv, count, heap) for peer, (argv, heap) in commands(paths).items()}
        problems = [f"{peer}: {result}" for peer, result in figures.items() if isinstance(result, str)]
        expected = figures["python3"].answer if isinstance(figures["python3"], Figures) else None
        for peer, result in figures.items():
            if isinstance(result, Figures) and expected is not None and result.answer != expected:
                problems.append(f"{peer} answers {result.answer}, python3 {expected}")
        if problems:
            print(f"{label}: FAILED")
            for problem in problems:
                print(f"    {problem}")
            failures.append(f"{family.key}, {name}: " + "; ".join(problems))
            continue
        t = {peer: result.median if result else None for peer, result in figures.items()}
        kb = {peer: result.peak_kb if result else None for peer, result in figures.items()}
        if index == 0:
            base = t["velk"]
        if family.key == "load":
            loading[size] = figures["velk"].fastest
        print(row([label, size, seconds(t["velk"]),
                   seconds(t["velk 64K"]) if t["velk 64K"] else "no fit",
                   ratio(t["velk 64K"], t["velk"]), seconds(t["python3"]),
                   seconds(t["gforth-fast"]), ratio(t["velk"], t["python3"]),
                   ratio(t["velk"], t["gforth-fast"]), "base" if index == 0 else ratio(t["velk"], base),
                   kb["velk"], kb["velk 64K"] or "-", kb["python3"], kb["gforth-fast"]]))
        sys.stdout.flush()

if loading:
    # The fastest run of each, as the noise of a shared machine only ever adds time; start-up
    # aside, measured as the same interpreter with a file that prints one number, on the same heap.
    one = os.path.join(generated, "one.vlk")
    with open(one, "w") as out:
        out.write('{10} "print" -> {30} "output" -> {31} "close" -> "" output 1 print close\r\n')

    start_up = min(Run([velk, "--heap", str(Roomy), one]).seconds for _ in range(4 * LoadRuns))
    counts = sorted(loading)
    spent = {c: loading[c] - start_up for c in counts}
    print(f"\nloading in VELK, fastest of {max(runs, LoadRuns)} runs, start-up "
          f"({start_up * 1000:.1f} ms) aside: " +
          ", ".join(f"{c}: {spent[c]:.3f} s" for c in counts) + "; each doubling x" +
          ", x".join(f"{(spent[b] / spent[a]) ** 0.5:.2f}" if spent[a] > 0 and spent[b] > 0 else "-"
                     for a, b in zip(counts, counts[1:])))

if failures:
    print("\nFAILED:", file=sys.stderr)
    for failure in failures:
        print(f"  {failure}", file=sys.stderr)
    sys.exit(1)
