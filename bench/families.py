"""The benchmark families: each one algorithm, written in VELK, Python 3 and Forth in a few shapes.

A family has a size N (loop rounds, the Fibonacci argument, steps, definitions) shared by its
members, so that a member's time against its family's base shows what the shape alone costs. The
sources are templates in which @N@ (and a few figures worked out from N) stand for the size;
`write_sources` fills them in and writes the files that the benchmarks run.

Each VELK source runs as `velk --heap BYTES FILE` with nothing preloaded: it names the primitives
it uses, copies the words of the standard vocabulary that it calls, and writes its answer to
standard output through the output file with the empty name.
"""
import os

# The primitives by the names the standard vocabulary gives them; `find` is nth on two Strings.
PRIMITIVES = {
    "drop": 3, "swap": 4, "ifelse": 7, "until": 8, "print": 10, "dup": 11, "putat": 24,
    "execute": 27, "output": 30, "close": 31, "+": 32, "-": 33, "*": 34, "/": 35, "=": 36,
    "<": 37, "nth": 39, "find": 39, "join": 40, "value": 41, "int": 45, "size": 46, "rest": 52,
}

# The standard vocabulary's words, as lib/prelude.vlk defines them.
PRELUDE = {
    "if": '[ [ ] ifelse ] "if" ->',
    ">": '[ swap < ] ">" ->',
    "over": "0 \"over.a\" ->\n[ swap dup 'over.a' -> swap 'over.a' value ] \"over\" ->",
    "times": """[ ] "r.stack" ->
0 "times.n" -> 0 "times.b" ->
[ 'times.b' value execute 'times.n' value 1 - dup 'times.n' -> 1 < ] "times.do" ->
[ 'r.stack' value [ 0 0 ] 'times.n' value 1 putat 'times.b' value 2 putat join 'r.stack' ->
  'times.b' -> dup 'times.n' -> 0 > [ 'times.do' until ] if
  'r.stack' value dup 1 nth 'times.b' -> dup 2 nth 'times.n' -> rest rest 'r.stack' -> ] "times" ->""",
}


def vocabulary(primitives, words=()):
    """The head of a VELK source: the primitives it names, then the vocabulary's words it uses."""
    names = primitives.split() + ["print", "output", "close"]
    head = " ".join(f'{{{PRIMITIVES[name]}}} "{name}" ->' for name in names)
    return "\n".join([head] + [PRELUDE[word] for word in words]) + "\n"


class Member:
    def __init__(self, name, vlk, py, fs):
        self.name, self.vlk, self.py, self.fs = name, vlk, py, fs


class Family:
    """Members[0] is the base. `figures(n)` gives the placeholders' values for size n."""

    def __init__(self, key, title, size, members, figures=None, check=None):
        self.key, self.title, self.size, self.members = key, title, size, members
        self.figures = figures or (lambda n: {})
        self.check = check or (lambda n: None)


# 1. A counting loop with until.
LOOP_HEAD = vocabulary("+ dup = until")
loop = Family("loop", "counting loop with until", 20_000_000, [
    Member("body inline",
           LOOP_HEAD + '"" output 0 [ 1 + dup @N@ = ] until print close\n',
           "i = 0\nwhile True:\n    i += 1\n    if i == @N@:\n        break\nprint(i)\n",
           ": count-up 0 begin 1+ dup @N@ = until ; count-up . bye\n"),
    Member("body in a word",
           LOOP_HEAD + "[ 1 + dup @N@ = ] \"step\" ->\n\"\" output 0 'step' until print close\n",
           "def step(i):\n    i += 1\n    return i, i == @N@\n\n"
           "i, done = 0, False\nwhile not done:\n    i, done = step(i)\nprint(i)\n",
           ": step 1+ dup @N@ = ; : count-up 0 begin step until ; count-up . bye\n"),
    Member("helper that adds",
           LOOP_HEAD + '[ 1 + ] "inc" ->\n"" output 0 [ inc dup @N@ = ] until print close\n',
           "def inc(i):\n    return i + 1\n\n"
           "i = 0\nwhile True:\n    i = inc(i)\n    if i == @N@:\n        break\nprint(i)\n",
           ": inc 1+ ; : count-up 0 begin inc dup @N@ = until ; count-up . bye\n"),
    Member("over and swap",
           vocabulary("+ dup = until swap drop value", ["over"]) +
           '"" output @N@ 0 [ 1 + over over = ] until swap drop print close\n',
           "limit, i = @N@, 0\nwhile True:\n    i += 1\n    if i == limit:\n        break\n"
           "print(i)\n",
           ": count-up @N@ 0 begin 1+ over over = until swap drop ; count-up . bye\n"),
])

# 2. Recursive Fibonacci through ifelse.
FIB_HEAD = vocabulary("+ - < dup swap ifelse")
FIB_PY = "import sys\nsys.setrecursionlimit(10000)\n"
fib = Family("fib", "recursive Fibonacci", 30, [
    Member("ifelse",
           FIB_HEAD + "0 \"fib\" ->\n[ dup 2 < [ ] [ dup 1 - fib swap 2 - fib + ] ifelse ] 'fib' ->\n"
           '"" output @N@ fib print close\n',
           FIB_PY + "def fib(n):\n    return n if n < 2 else fib(n - 1) + fib(n - 2)\n\n"
           "print(fib(@N@))\n",
           ": fib dup 2 < if else dup 1- recurse swap 2 - recurse + then ; @N@ fib . bye\n"),
    Member("test in a helper",
           FIB_HEAD + '[ dup 2 < ] "small" ->\n0 "fib" ->\n'
           "[ small [ ] [ dup 1 - fib swap 2 - fib + ] ifelse ] 'fib' ->\n"
           '"" output @N@ fib print close\n',
           FIB_PY + "def small(n):\n    return n < 2\n\n"
           "def fib(n):\n    return n if small(n) else fib(n - 1) + fib(n - 2)\n\n"
           "print(fib(@N@))\n",
           ": small dup 2 < ; : fib small if else dup 1- recurse swap 2 - recurse + then ;\n"
           "@N@ fib . bye\n"),
    Member("vocabulary's if",
           FIB_HEAD + PRELUDE["if"] + "\n0 \"fib\" ->\n"
           "[ dup 1 swap < [ dup 1 - fib swap 2 - fib + ] if ] 'fib' ->\n"
           '"" output @N@ fib print close\n',
           FIB_PY + "def fib(n):\n    if 1 < n:\n        n = fib(n - 1) + fib(n - 2)\n    return n\n\n"
           "print(fib(@N@))\n",
           ": fib dup 1 swap < if dup 1- recurse swap 2 - recurse + then ; @N@ fib . bye\n"),
    Member("WordRef and execute",
           vocabulary("+ - < dup swap ifelse execute") + "0 \"fib\" ->\n"
           "[ dup 2 < [ ] [ dup 1 - 'fib' execute swap 2 - 'fib' execute + ] ifelse ] 'fib' ->\n"
           '"" output @N@ fib print close\n',
           FIB_PY + "def execute(word, n):\n    return word(n)\n\n"
           "def fib(n):\n    return n if n < 2 else execute(fib, n - 1) + execute(fib, n - 2)\n\n"
           "print(fib(@N@))\n",
           "variable fib-xt\n"
           ": fib dup 2 < if else dup 1- fib-xt @ execute swap 2 - fib-xt @ execute + then ;\n"
           "' fib fib-xt ! @N@ fib . bye\n"),
])

# 3. Building a String with +, then finding, removing and measuring text in it. A step appends
# "xy" (starting afresh at 40 characters, the most a String holds) and adds up the position of
# "yx" and the size of what is left when every "yx" is removed.
STR_HEAD = vocabulary("+ - = find size ifelse until dup value") + '"" "s" -> 0 "total" -> @N@ "n" ->\n'
STR_STEP = """'s' value size 40 = [ "" 's' -> ] [ ] ifelse
  total 's' value "yx" find + 's' value "yx" - size + 'total' ->
  n 1 - dup 'n' -> 0 = ]"""
STR_PY = 's = ""\ntotal = 0\n'
STR_PY_STEP = """    if len(s) == 40:
        s = ""
    total += s.find("yx") + 1 + len(s.replace("yx", ""))
"""
STR_FS = """create s 40 chars allot  variable len  variable total
: find-yx ( -- pos ) s len @ s" yx" search if drop s - 1+ else 2drop 0 then ;
: kept ( -- n ) len @ s len @ begin s" yx" search while 2 /string rot 2 - -rot repeat 2drop ;
"""
STR_FS_APPEND = "[char] x s len @ + c!  [char] y s len @ 1+ + c!  2 len +!"
STR_FS_REST = "len @ 40 = if 0 len ! then find-yx kept + total +!"
strings = Family("strings", "string building and searching", 1_000_000, [
    Member("body inline",
           STR_HEAD + "[ 's' value \"xy\" + 's' ->\n  " + STR_STEP + ' until\n'
           '"" output total print close\n',
           STR_PY + 'for _ in range(@N@):\n    s = s + "xy"\n' + STR_PY_STEP + "print(total)\n",
           STR_FS + f": run 0 len ! 0 total ! @N@ 0 do {STR_FS_APPEND}\n  {STR_FS_REST} loop\n"
           "  total @ . ;\nrun bye\n"),
    Member("step in a word",
           STR_HEAD + "[ 's' value \"xy\" + 's' ->\n  " + STR_STEP + ' "step" ->\n'
           "'step' until\n\"\" output total print close\n",
           STR_PY + 'def step():\n    global s, total\n    s = s + "xy"\n' +
           STR_PY_STEP +
           "\nfor _ in range(@N@):\n    step()\nprint(total)\n",
           STR_FS + f": step {STR_FS_APPEND}\n  {STR_FS_REST} ;\n"
           ": run 0 len ! 0 total ! @N@ 0 do step loop total @ . ;\nrun bye\n"),
    Member("helper that joins",
           STR_HEAD + '[ "xy" + ] "grow" ->\n'
           "[ 's' value grow 's' ->\n  " + STR_STEP + ' until\n"" output total print close\n',
           STR_PY + 'def grow(text):\n    return text + "xy"\n\n'
           "for _ in range(@N@):\n    s = grow(s)\n" + STR_PY_STEP + "print(total)\n",
           STR_FS + f": grow {STR_FS_APPEND} ;\n"
           f": run 0 len ! 0 total ! @N@ 0 do grow\n  {STR_FS_REST} loop total @ . ;\nrun bye\n"),
])

# 4. Element-wise arithmetic on a Vector of 15 pairs: v becomes v + w at each step; the answer is
# the first and the last number of v.
PAIRS = 15
VV = "[ " + " ".join(f"[ {2 * k + 1} {2 * k + 2} ]" for k in range(PAIRS)) + " ]"
PY_VV = repr([[2 * k + 1, 2 * k + 2] for k in range(PAIRS)])
FS_VV = " ".join(f"{k} ," for k in range(1, 2 * PAIRS + 1))
VEC_HEAD = (vocabulary("+ - = nth until dup value") +
            f'{VV} "v" ->\n{VV} "w" ->\n@N@ "n" ->\n')
VEC_ANSWER = f'"" output \'v\' value 1 nth 1 nth print \'v\' value {PAIRS} nth 2 nth print close\n'
VEC_PY = f"v = {PY_VV}\nw = {PY_VV}\n"
VEC_PY_ADD = "[[a + b for a, b in zip(p, q)] for p, q in zip(v, w)]"
VEC_PY_ANSWER = f"print(v[0][0], v[{PAIRS - 1}][1])\n"
VEC_FS = (f"create v {FS_VV}\ncreate w {FS_VV}\n"
          "\\ v's pair j, element i, as the cells of one array\n")
VEC_FS_ADD = (f"{PAIRS} 0 do 2 0 do j 2 * i + cells dup w + @ over v + @ + swap v + ! loop loop")
VEC_FS_ANSWER = f"v @ . v {2 * PAIRS - 1} cells + @ ."
vectors = Family("vectors", "nested vector arithmetic", 100_000, [
    Member("body inline",
           VEC_HEAD + "[ 'v' value 'w' value + 'v' -> n 1 - dup 'n' -> 0 = ] until\n" + VEC_ANSWER,
           VEC_PY + f"for _ in range(@N@):\n    v = {VEC_PY_ADD}\n" + VEC_PY_ANSWER,
           VEC_FS + f": run @N@ 0 do {VEC_FS_ADD} loop {VEC_FS_ANSWER} ;\nrun bye\n"),
    Member("body in a word",
           VEC_HEAD + "[ 'v' value 'w' value + 'v' -> n 1 - dup 'n' -> 0 = ] \"step\" ->\n"
           "'step' until\n" + VEC_ANSWER,
           VEC_PY + f"def step(v):\n    return {VEC_PY_ADD}\n\n"
           "for _ in range(@N@):\n    v = step(v)\n" + VEC_PY_ANSWER,
           VEC_FS + f": step {VEC_FS_ADD} ;\n: run @N@ 0 do step loop {VEC_FS_ANSWER} ;\nrun bye\n"),
    Member("helper that adds w",
           VEC_HEAD + "[ 'w' value + ] \"addw\" ->\n"
           "[ 'v' value addw 'v' -> n 1 - dup 'n' -> 0 = ] until\n" + VEC_ANSWER,
           VEC_PY + "def addw(v):\n    return " + VEC_PY_ADD + "\n\n"
           "for _ in range(@N@):\n    v = addw(v)\n" + VEC_PY_ANSWER,
           VEC_FS + f": addw {VEC_FS_ADD} ;\n: run @N@ 0 do addw loop {VEC_FS_ANSWER} ;\nrun bye\n"),
])

# 5. The standard vocabulary's loop: for i from 1 to N, count the multiples of 3, with words bound
# to vectors, over, times and if.
TIMES_INNER = 1000
TIMES_HEAD = (vocabulary("+ - * / < = int dup swap drop ifelse until execute value putat join nth "
                         "rest", ["if", ">", "over", "times"]) +
              "[ dup 3 / int 3 * over = ] \"third?\" ->\n[ swap 1 + swap ] \"tally\" ->\n")
TIMES_BODY = "1 + third? [ tally ] if"
TIMES_PY = ("def third(i):\n    return i // 3 * 3 == i\n\n"
            "def tally(count):\n    return count + 1\n\ncount, i = 0, 0\n")
TIMES_PY_BODY = "i += 1\nif third(i):\n    count = tally(count)\n"
TIMES_FS = (": third? ( i -- i flag ) dup 3 / 3 * over = ;\n"
            ": tally ( count i -- count' i ) swap 1+ swap ;\n")
TIMES_FS_BODY = "1+ third? if tally then"


def indent(text, level):
    return "".join("    " * level + line + "\n" for line in text.splitlines())


times = Family("times", "times, over and if", 1_000_000, [
    Member("times",
           TIMES_HEAD + f'"" output 0 0 @N@ [ {TIMES_BODY} ] times drop print close\n',
           TIMES_PY + "for _ in range(@N@):\n" + indent(TIMES_PY_BODY, 1) + "print(count)\n",
           TIMES_FS + f": run 0 0 @N@ 0 do {TIMES_FS_BODY} loop drop . ;\nrun bye\n"),
    Member("nested times",
           TIMES_HEAD + f'"" output 0 0 @OUTER@ [ @INNER@ [ {TIMES_BODY} ] times ] times\n'
           "drop print close\n",
           TIMES_PY + "for _ in range(@OUTER@):\n    for _ in range(@INNER@):\n" +
           indent(TIMES_PY_BODY, 2) + "print(count)\n",
           TIMES_FS + f": run 0 0 @OUTER@ 0 do @INNER@ 0 do {TIMES_FS_BODY} loop loop\n"
           "  drop . ;\nrun bye\n"),
    Member("body in a word",
           TIMES_HEAD + f'[ {TIMES_BODY} ] "step" ->\n'
           "\"\" output 0 0 @N@ 'step' times drop print close\n",
           TIMES_PY + "def step():\n    global count, i\n" + indent(TIMES_PY_BODY, 1) +
           "\nfor _ in range(@N@):\n    step()\nprint(count)\n",
           TIMES_FS + f": step {TIMES_FS_BODY} ;\n: run 0 0 @N@ 0 do step loop drop . ;\nrun bye\n"),
], figures=lambda n: {"OUTER": n // TIMES_INNER, "INNER": TIMES_INNER},
    check=lambda n: None if n % TIMES_INNER == 0 else f"a multiple of {TIMES_INNER}")


# 6. Loading definitions: word i gives i + 1, and each is used as it is made; the answer is the
# sum. The members are the largest count and its quarter and sixteenth, for the growth.
def load_member(count):
    velk = ['{32} "+" -> {10} "print" -> {30} "output" -> {31} "close" -> 0\r\n']
    forth, python = ["0\n"], ["total = 0\n"]
    for i in range(1, count + 1):
        velk.append(f'[ {i} 1 + ] "w{i}" -> w{i} +\r\n')
        forth.append(f": w{i} {i} 1 + ; w{i} +\n")
        python.append(f"def w{i}():\n    return {i} + 1\ntotal += w{i}()\n")
    velk.append('"" output print close\r\n')
    forth.append(". bye\n")
    python.append("print(total)\n")
    member = Member(f"{count} definitions", "".join(velk), "".join(python), "".join(forth))
    member.size = count
    return member


class LoadFamily(Family):
    def members_for(self, n):
        return [load_member(n), load_member(n // 4), load_member(n // 16)]


load = LoadFamily("load", "loading definitions", 16000, [],
                  check=lambda n: None if n % 16 == 0 and n > 0 else "a positive multiple of 16")

FAMILIES = [loop, fib, strings, vectors, times, load]


def write_sources(family, n, folder):
    """Fills in the family's templates for size n; gives (member name, its size, {language: path})
    for each member."""
    figures = {"N": n, **family.figures(n)}
    members = family.members_for(n) if isinstance(family, LoadFamily) else family.members
    written = []
    for index, member in enumerate(members):
        paths = {}
        for language in ("vlk", "py", "fs"):
            text = getattr(member, language)
            for name, value in figures.items():
                text = text.replace(f"@{name}@", str(value))
            path = os.path.join(folder, f"{family.key}-{index}.{language}")
            with open(path, "w") as out:
                out.write(text)
            paths[language] = path
        written.append((member.name, getattr(member, "size", n), paths))
    return written
