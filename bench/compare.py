"""The five workloads in VELK and its peers: same answers, median times, ratios, peak memory."""
import json
import os
import statistics
import subprocess
import sys
import tempfile

velk, workloads, generated, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
LoadRuns = 20
os.makedirs(generated, exist_ok=True)


def load_sources(count):
    """Definitions and their uses, the same in each language: word i gives i + 1, summed."""
    names = [f"w{i}" for i in range(1, count + 1)]
    velk_text = ['{32} "+" -> {10} "print" -> {30} "output" -> {31} "close" -> 0\r\n']
    forth, postscript, python = ["0\n"], ["0\n"], ["total = 0\n"]
    for i, name in enumerate(names, 1):
        velk_text.append(f'[ {i} 1 + ] "{name}" -> {name} +\r\n')
        forth.append(f": {name} {i} 1 + ; {name} +\n")
        postscript.append(f"/{name} {{ {i} 1 add }} def {name} add\n")
        python.append(f"def {name}():\n    return {i} + 1\ntotal += {name}()\n")
    velk_text.append('"" output print close\r\n')
    forth.append(". bye\n")
    postscript.append("=\n")
    python.append("print(total)\n")
    sources = {}
    for language, text in (("vlk", velk_text), ("fs", forth), ("ps", postscript), ("py", python)):
        path = os.path.join(generated, f"load-{count}.{language}")
        with open(path, "w") as out:
            out.write("".join(text))
        sources[language] = path
    return sources


def commands(source, heap):
    base = os.path.splitext(source["vlk"])[0] if isinstance(source, dict) else source
    paths = source if isinstance(source, dict) else {k: f"{base}.{k}" for k in ("vlk", "fs", "ps", "py")}
    return {
        "velk": f"{velk} --heap {heap} {paths['vlk']} < /dev/null",
        "gforth-fast": f"gforth-fast {paths['fs']}",
        "ghostscript": f"gs -q -dNODISPLAY -dBATCH -dNOPAUSE -dNOSAFER {paths['ps']}",
        "python3": f"python3 {paths['py']}",
    }


def answer(command):
    """The number printed, as a number: VELK writes large ones in scientific form."""
    words = subprocess.run(command, shell=True, capture_output=True, text=True).stdout.split()
    return [float(word) for word in words]


def peak_kb(command):
    result = subprocess.run(f"/usr/bin/time -f %M sh -c '{command}' > /dev/null", shell=True,
                            capture_output=True, text=True)
    return int(result.stderr.strip().splitlines()[-1])


def run_seconds(command, runs=runs):
    """The times of each run."""
    with tempfile.NamedTemporaryFile(suffix=".json") as export:
        subprocess.run(["hyperfine", "--runs", str(runs), "--warmup", "0", "--style", "none",
                        "--export-json", export.name, command], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return json.load(open(export.name))["results"][0]["times"]


workload_list = [
    ("counting loop, 40M", os.path.join(workloads, "loop"), 7008),
    ("fib 33", os.path.join(workloads, "fib"), 65536),
    ("strings, 600k steps", os.path.join(workloads, "strings"), 7008),
    ("vectors, 100k steps", os.path.join(workloads, "vectors"), 7008),
]
for count in (1000, 4000, 16000):
    workload_list.append((f"load {count} definitions", load_sources(count), 4 << 20))

peers = ["velk", "gforth-fast", "ghostscript", "python3"]
print()
print(f"{'workload':26}" + "".join(f"{p:>13}" for p in peers) + f"{'velk/fastest':>14}")
growth = {}
for name, source, heap in workload_list:
    cmds = commands(source, heap)
    answers = {peer: answer(cmd) for peer, cmd in cmds.items()}
    if len({tuple(a) for a in answers.values()}) != 1:
        print(f"{name}: the answers differ: {answers}")
        continue
    # Loading takes milliseconds, where this machine's noise is as large as the differences:
    # more runs make its medians and the growth below steady.
    load_runs = max(runs, LoadRuns) if name.startswith("load") else runs
    all_times = {peer: run_seconds(cmd, load_runs) for peer, cmd in cmds.items()}
    times = {peer: statistics.median(t) for peer, t in all_times.items()}
    fastest_peer = min(times[p] for p in peers[1:])
    print(f"{name:26}" + "".join(f"{times[p]:13.3f}" for p in peers) +
          f"{times['velk'] / fastest_peer:14.2f}")
    memory = {peer: peak_kb(cmd) for peer, cmd in cmds.items()}
    print(f"{'  peak memory, KB':26}" + "".join(f"{memory[p]:13d}" for p in peers))
    if name.startswith("load"):
        growth[int(name.split()[1])] = min(all_times["velk"])
if growth:
    # The fastest run of each, as the noise of a shared machine only ever adds time; start-up
    # aside, measured as the same interpreter with a file that prints one number, on the same
    # heap.
    one = os.path.join(generated, "one.vlk")
    with open(one, "w") as out:
        out.write('{10} "print" -> {30} "output" -> {31} "close" -> "" output 1 print close\r\n')
    start_up = min(run_seconds(f"{velk} --heap {4 << 20} {one} < /dev/null", 4 * LoadRuns))
    counts = sorted(growth)
    loading = {c: growth[c] - start_up for c in counts}
    print(f"\nloading in VELK, fastest of {max(runs, LoadRuns)} runs, start-up "
          f"({start_up * 1000:.1f} ms) aside: " +
          ", ".join(f"{c}: {loading[c]:.3f} s" for c in counts) + "; each doubling x" +
          ", x".join(f"{(loading[b] / loading[a]) ** 0.5:.2f}" for a, b in zip(counts, counts[1:])))
