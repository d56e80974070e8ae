"""The include check on a small tree of two layers (the lower one two targets sharing its folder),
a contract of headers alone, a test, and a shared library with a program over it: as it stands
it passes; each bad include, written into a fresh copy, fails with its file and line and nothing
else.

Usage: include_check_test.py CMAKE CHECK_SCRIPT FIXTURE_DIR WORK_DIR"""

import shutil
import subprocess
import sys
from pathlib import Path

cmake, script, fixture, work = sys.argv[1], sys.argv[2], Path(sys.argv[3]), Path(sys.argv[4])
UP = '#include "high/high.h"\n'

# (what the case is, the file written, the text appended to it, the failures expected, a line
# each; {line} is the appended line's)
CASES = [
    ("as it stands", None, None, None),
    ("a source reaching up", "low/low.cpp", UP,
     'low/low.cpp:{line}: "high/high.h" is high\'s, which low does not link'),
    ("a header its neighbour includes", "low/neighbour.h", UP,
     'low/neighbour.h:{line}: "high/high.h" is high\'s, which low does not link'),
    ("a lower target reaching up in its folder", "low/base.cpp", '#include "low/low.h"\n',
     'low/base.cpp:{line}: "low/low.h" is low\'s, which low_base does not link'),
    ("a header no source includes, read for each target of its folder", "low/orphan.h", UP,
     'low/orphan.h:{line}: "high/high.h" is high\'s, which low does not link\n'
     'low/orphan.h:{line}: "high/high.h" is high\'s, which low_base does not link'),
    ("a test reaching past what it links", "tests/low_test.cpp", UP,
     'tests/low_test.cpp:{line}: "high/high.h" is high\'s, which low_test does not link'),
    ("a program reaching past the shared library it links", "app/app.cpp", UP,
     'app/app.cpp:{line}: "high/high.h" is high\'s, which app does not link'),
    ("a program reaching inside the shared library it links", "app/app.cpp",
     '#include "face/inner.h"\n',
     'app/app.cpp:{line}: "face/inner.h" is face\'s, which offers app only the headers it lists'),
    ("a folder no target builds", "low/low.h", '#include "stray/stray.h"\n',
     'low/low.h:{line}: "stray/stray.h" belongs to no target'),
]

failed = []
for what, name, text, expected in CASES:
    tree = work / "tree"
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(fixture, tree)
    (tree / "stray").mkdir()
    (tree / "stray" / "stray.h").write_text("#pragma once\n")
    if name:
        written = tree / name
        line = len(written.read_text().splitlines()) + 1 if written.exists() else 1
        with open(written, "a") as file:
            file.write(text)
        expected = expected.format(line=line)
    run = subprocess.run([sys.executable, script, cmake, str(tree), str(work / "build")],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    reported = [line for line in run.stdout.splitlines() if not line.startswith("includes:")]
    if expected is None:
        if run.returncode != 0 or reported:
            failed.append(f"{what}: failed ({run.returncode}): {run.stdout}{run.stderr}")
    elif run.returncode == 0 or reported != expected.splitlines():
        failed.append(f"{what}: {reported} ({run.returncode}), expected {expected!r}")

for failure in failed:
    print(failure)
if failed:
    sys.exit(1)
print("includes fixture: every case as expected")
