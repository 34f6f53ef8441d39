"""Random programs run by two interpreters, on three heaps: any difference in what they write,
show or exit with is a finding.

Usage: difftest.py REFERENCE CANDIDATE COUNT SEED FOLDER

Each program is a source file in FOLDER, run headless with its transcript and final screen on
standard output. The programs keep to what runs the same every time (no files, processes, keys or
clock), and every loop they write is counted; one that nests without end stops at the nesting
limit. A rare program still runs for longer than a run may, which both interpreters must then
do. The standard vocabulary needs more than the palmtop's heap, so the programs that bring it run
on the larger two. The findings are kept in FOLDER; the exit code is 1 when there is one.
"""
import os
import random
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PRELUDE = open(os.path.join(HERE, "..", "lib", "prelude.vlk"), encoding="latin-1").read()
# The palmtop's heap, the standard vocabulary's, and one above the heaps modelled block by block.
HEAPS = (7008, 65536, 2 << 20)
SECONDS = 5

# The words of the vocabulary that the programs use.
WORDS = ("+ - * / = < <= > dup swap drop over rot nip tuck nth join value number text char int "
         "size type rest putat tovector depth not and or truth negate if ifelse execute print "
         "clear . sin atan exp ln").split()
# The names that programs define and give new values: none that times relies on, so that its
# loops go on ending.
NAMES = ("a", "b", "f", "g", "step", "over.a")
NUMBERS = ("0", "1", "2", "3", "-1", "7", "10", "40", "2.5", "-0.5", "0.1", "10000000000",
           "0.000001", "-99999999999", "123456789012", "65535", "65536", "3.14159")
SMALL = ("0", "1", "2", "3", "4")
OPERATORS = ("+", "-", "*", "/", "=", "<", "<=")
# The ways that programs compute with numbers and variables, which the random tokens alone would
# seldom put together: {n} is a small number, {op} an operator and {name} a name.
IDIOMS = ("dup {n} {op}", "{n} {op}", "{n} {op} {n} {op}", "'{name}' value {n} {op} '{name}' ->",
          "'{name}' value", "{n} '{name}' ->", "dup {n} < [ {n} {op} ] [ {n} ] ifelse",
          "dup {n} {op} [ ] [ {n} {op} ] ifelse", "dup {n} < [ dup {n} {op} ] if", "{n} swap {op}",
          "over over {op}", "{n} over {op} swap")
# Recursions, each through a name of its own that nothing else calls, so that it is only ever
# given a small number: called on a large one it would take longer than any run may.
RECURSIONS = ("0 \"{name}\" -> [ dup 2 < [ ] [ dup 1 - {name} swap 2 - {name} + ] ifelse ] "
              "'{name}' -> {n} {name}",
              "0 \"{name}\" -> [ dup 1 swap < [ dup 1 - '{name}' execute swap 2 - {name} + ] "
              "if ] '{name}' -> {n} {name}")
STRINGS = ('""', '"a"', '"abc"', '"yx"', '"xy"', '"true"', '"false"', '"12"', '" "',
           '"' + "q" * 38 + '"', '"a b"')


class Program:
    def __init__(self, rng):
        self.rng = rng
        self.vocabulary = False
        self.name = NAMES[0]
        self.recursions = 0

    def literal(self, depth):
        r = self.rng.random()
        if r < 0.45:
            return self.rng.choice(NUMBERS)
        if r < 0.75 or depth > 2:
            return self.rng.choice(STRINGS)
        elements = (self.element(depth + 1) for _ in range(self.rng.randint(0, 4)))
        return "[ " + " ".join(elements) + " ]"

    def idiom(self):
        if self.vocabulary and self.rng.random() < 0.1:
            self.recursions += 1
            self.name = f"r{self.recursions}"
            text = self.rng.choice(RECURSIONS)
        else:
            self.name = self.rng.choice(NAMES)
            text = self.rng.choice(IDIOMS)
        while "{" in text:
            text = (text.replace("{n}", self.rng.choice(SMALL), 1)
                    .replace("{op}", self.rng.choice(OPERATORS), 1))
            text = text.replace("{name}", self.name)
        return text

    def element(self, depth):
        r = self.rng.random()
        if r < 0.2:
            return self.idiom()
        if r < 0.35:
            return self.literal(depth)
        if r < 0.75:
            return self.rng.choice(WORDS)
        if r < 0.85:
            use = self.rng.choice(("", " value", " ->", " execute"))
            return f"'{self.rng.choice(NAMES)}'{use}"
        return self.rng.choice(NAMES)

    def body(self, depth, length):
        parts = []
        for _ in range(length):
            r = self.rng.random()
            if self.vocabulary and depth < 3 and r < 0.08:
                parts.append(self.loop(depth + 1))
            elif depth < 3 and r < 0.16:
                parts.append(f"{self.rng.choice(NUMBERS[:6])} [ {self.body(depth + 1, 3)} ] "
                             f"[ {self.body(depth + 1, 3)} ] ifelse")
            elif depth < 3 and r < 0.22:
                parts.append(f"[ {self.body(depth + 1, 4)} ] \"{self.rng.choice(NAMES)}\" ->")
            else:
                parts.append(self.element(depth))
        return " ".join(parts)

    def loop(self, depth):
        # The vocabulary's times keeps its count where no generated name reaches it, so that
        # the loop ends whatever its body does.
        return f"{self.rng.randint(0, 6)} [ {self.body(depth, 4)} ] times"

    def text(self):
        """The program's text. Whether it brings the standard vocabulary, which needs the larger
        heaps, is left in vocabulary; a program without it writes no loops."""
        self.vocabulary = self.rng.random() < 0.8
        lines = [PRELUDE] if self.vocabulary else [
            '{3} "drop" -> {11} "dup" -> {4} "swap" -> {7} "ifelse" -> {32} "+" -> '
            '{37} "<" -> {10} "print" -> {41} "value" -> {27} "execute" ->']
        for _ in range(self.rng.randint(1, 12)):
            lines.append(self.body(0, self.rng.randint(1, 10)))
        return "\n".join(lines) + "\n"


def run(binary, path, heap):
    try:
        done = subprocess.run([binary, "--headless", "--transcript", "--screen", "--heap",
                               str(heap), path], stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=SECONDS, cwd=os.path.dirname(path))
        return done.returncode, done.stdout, done.stderr
    except subprocess.TimeoutExpired:
        return "timeout", b"", b""


def main():
    reference, candidate, folder = (os.path.abspath(sys.argv[i]) for i in (1, 2, 5))
    count, seed = sys.argv[3:5]
    rng = random.Random(int(seed))
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "program.vlk")
    findings = 0
    for index in range(int(count)):
        program = Program(rng)
        text = program.text()
        with open(path, "w", encoding="latin-1") as out:
            out.write(text)
        for heap in HEAPS[1:] if program.vocabulary else HEAPS:
            if run(reference, path, heap) != run(candidate, path, heap):
                findings += 1
                kept = os.path.join(folder, f"finding-{index}-heap-{heap}.vlk")
                with open(kept, "w", encoding="latin-1") as out:
                    out.write(text)
                print(f"difference: {kept} on a heap of {heap} bytes", flush=True)
                break
        if (index + 1) % 100 == 0:
            print(f"{index + 1} programs", flush=True)
    os.remove(path)
    print(f"{count} programs, seed {seed}: {findings} with differences")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
