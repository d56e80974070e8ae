"""The facts restated outside their tables agree with them: the Python package's constants with
the public headers and the panel's wire header, the docs with the panel family's table, and the
shipped udev rule with the one the build makes from that table; and a row added to the table
reaches the rule and the C++ table.

Usage: check_facts.py SOURCE_DIR BUILD_DIR"""

import ast
import re
import subprocess
import sys
import tempfile
from pathlib import Path

source, build = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
failures = []


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: {got!r}, expected {want!r}")


def text(path):
    return (source / path).read_text(encoding="utf-8")


def python_constants(path):
    """The module-level constants of a package file, read without importing it."""
    values = {}
    for node in ast.parse(text(path)).body:
        if not isinstance(node, ast.Assign):
            continue
        targets = node.targets[0].elts if isinstance(node.targets[0], ast.Tuple) else node.targets
        value = node.value
        if isinstance(value, ast.Call) and getattr(value.func, "id", "") == "range":
            values[targets[0].id] = range(*(ast.literal_eval(a) for a in value.args))
            continue
        try:
            literal = ast.literal_eval(value)
        except ValueError:
            continue
        literals = literal if isinstance(node.targets[0], ast.Tuple) else (literal,)
        for target, item in zip(targets, literals):
            values[target.id] = item
    return values


def cpp_constant(path, name):
    match = re.search(rf"\b{name} = (\w+);", text(path))
    if not match:
        failures.append(f"{path} has no {name}")
        return None
    return int(match.group(1), 0)


def family():
    rows = []
    for line in text("panel/family.csv").splitlines():
        if line and not line.startswith("#"):
            vendor, product, model, capability, name = line.split(",", 4)
            rows.append((int(vendor, 16), int(product, 16), model, capability, name))
    return rows


def distinct(values):
    return list(dict.fromkeys(values))


# The result codes and their names: klav.h's enum and KLAV_ErrorCodeName, the package's _errors.
header = text("include/klav.h")
enum = header[header.index("typedef enum ErrorCode"):header.index("} ErrorCode;")]
codes = {name: int(value) for name, value in re.findall(r"^  ([A-Z]\w+) = (\d+),?", enum, re.M)}
names = dict(re.findall(r"case (\w+):\s*return \"(\w+)\";", header))
errors = python_constants("python/klav/_errors.py")
for name, value in codes.items():
    constant = re.sub(r"(?<!^)(?=[A-Z])", "_", name).upper()
    check(f"_errors.{constant}", errors.get(constant), value)
    check(f"KLAV_ErrorCodeName({name})", names.get(name), name)
errors_source = text("python/klav/_errors.py")
for name in codes:
    if name != "Success" and f'"{name}"' not in errors_source:
        failures.append(f"_errors.py does not name {name}")

# The media library's result names, in the order of their codes.
media_header = text("include/klav_media.h")
media_codes = re.findall(r"KLAV_MEDIA_(\w+) = (\d+)", media_header[
    media_header.index("typedef enum klav_media_result"):media_header.index("} klav_media_result;")])
media = python_constants("python/klav/media.py")
check("media._NAMES", list(media.get("_NAMES", ())),
      [name for name, value in sorted(media_codes, key=lambda c: int(c[1]))])
check("media._OK", media.get("_OK"), 0)

# The panel's numbers: the host message, the image positions, the directions, the presence walk.
panel = python_constants("python/klav/_panel.py")
check("MAX_MESSAGE_BYTES", panel.get("MAX_MESSAGE_BYTES"),
      cpp_constant("panel/wire.h", "kMaxHostMessage"))
check("POSITIONS", panel.get("POSITIONS"), range(cpp_constant("panel/wire.h", "kImagePositions")))
directions = tuple(int(a) for a in re.findall(
    r"angle == (\d+)", text("panel/display_commands.cpp")))
check("DIRECTIONS", panel.get("DIRECTIONS"), directions)
check("hid.MAX_INTERFACES", python_constants("python/klav/hid.py").get("MAX_INTERFACES"),
      cpp_constant("hid/presence.cpp", "kPresenceWalkLimit"))

# The ctypes prototypes name exports of the library.
exports = set(re.findall(r"^  (\w+)", text("exports/klav.def").split("EXPORTS", 1)[1], re.M))
library = ast.parse(text("python/klav/_library.py"))
prototyped = next(ast.literal_eval(ast.Dict(keys=n.value.keys, values=[ast.Constant(0)] * len(
    n.value.keys))) for n in library.body if isinstance(n, ast.AnnAssign) and
    getattr(n.target, "id", "") == "_PROTOTYPES")
check("prototypes of names klav.def does not export", sorted(set(prototyped) - exports), [])

# The family: the IDs the docs list, and the rule the build installs.
rows = family()
vendors = distinct(r[0] for r in rows)
products = distinct(r[1] for r in rows)
listed = "vendors {} and {}, products {}".format(
    *(f"{v:04X}" for v in vendors), ", ".join(f"{p:04X}" for p in products))
check("the IDs docs/simulated-panel.md lists", listed in text("docs/simulated-panel.md"), True)
listed = "{}; products {}".format(", ".join(f"{v:04X}" for v in vendors),
                                  ", ".join(f"{p:04X}" for p in products))
check("the IDs docs/klavctl.md lists", listed in " ".join(text("docs/klavctl.md").split()), True)


def rule_pairs(rule):
    return re.findall(r'ATTRS\{idVendor\}=="(\w{4})", ATTRS\{idProduct\}=="(\w{4})"', rule)


generated = (build / "packaging/70-klav.rules").read_text()
check("the udev rule's pairs", rule_pairs(generated),
      [(f"{v:04x}", f"{p:04x}") for v in vendors for p in products])
if text("packaging/70-klav.rules") != generated:
    failures.append("packaging/70-klav.rules is not the rule made from panel/family.csv and "
                    "packaging/70-klav.rules.in: copy it from the build folder's packaging/")

# A row added to the table: a new vendor and product reach the rule and the C++ table.
with tempfile.TemporaryDirectory() as work:
    table = Path(work) / "family.csv"
    table.write_text(text("panel/family.csv") + "1A2B,C3D4,X100,always,TEST X100\n")
    subprocess.run(["cmake", f"-DKLAV_FAMILY_TABLE={table}",
                    f"-DKLAV_RULE_TEMPLATE={source / 'packaging/70-klav.rules.in'}",
                    f"-DKLAV_GENERATED_INCLUDE={work}", f"-DKLAV_UDEV_RULE={work}/rule",
                    "-P", str(source / "cmake/family.cmake")], check=True)
    pairs = rule_pairs((Path(work) / "rule").read_text())
    check("pairs after a row was added", len(pairs), (len(vendors) + 1) * (len(products) + 1))
    check("the new pair is in the rule", ("1a2b", "c3d4") in pairs, True)
    generated = (Path(work) / "panel/family_table.h").read_text()
    check("the new row is in the C++ table",
          '{0x1A2B, 0xC3D4, "X100", Capability::Always, "TEST X100"}' in generated, True)

for failure in failures:
    print("FAILED:", failure)
if failures:
    sys.exit(1)
print("facts: every restatement agrees with its table")
