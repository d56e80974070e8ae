#!/usr/bin/python3
"""Opens a wheel of the Python package and checks it: its name's tags and its WHEEL file agree
with the platform, it holds exactly the package's modules and the platform's three libraries,
each library is built for the platform's machine, and RECORD lists every file with its hash.

Usage: check_wheel.py WHEEL linux_x86_64|win32|win_amd64
"""

from __future__ import annotations

import base64
import email.parser
import hashlib
import struct
import sys
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# The platform's libraries, and the machine field of their headers (ELF e_machine, PE Machine).
PLATFORMS = {
    "linux_x86_64": (("libklav.so", "libklav_sim.so", "libklav_media.so"), ("ELF", 0x3E)),
    "win32": (("klav.dll", "klav_sim.dll", "klav_media.dll"), ("PE", 0x14C)),
    "win_amd64": (("klav.dll", "klav_sim.dll", "klav_media.dll"), ("PE", 0x8664)),
}


def machine(data: bytes) -> tuple:
    if data[:4] == b"\x7fELF":
        return ("ELF", struct.unpack_from("<H", data, 18)[0])
    if data[:2] == b"MZ":
        offset = struct.unpack_from("<I", data, 0x3C)[0]
        if data[offset:offset + 4] == b"PE\0\0":
            return ("PE", struct.unpack_from("<H", data, offset + 4)[0])
    return ("unknown", 0)


def check(path: Path, platform: str) -> list:
    failures = []
    libraries, expected_machine = PLATFORMS[platform]
    version = next(line.split('"')[1] for line in (ROOT / "include/klav.h").read_text().splitlines()
                   if line.startswith("#define KLAV_VERSION_STRING"))
    if path.name != f"klav-{version}-py3-none-{platform}.whl":
        failures.append(f"named {path.name}, not klav-{version}-py3-none-{platform}.whl")
    info = f"klav-{version}.dist-info"
    with zipfile.ZipFile(path) as wheel:
        names = set(wheel.namelist())
        # Read as installers read it: a header block, ended by the first blank line.
        headers = email.parser.Parser().parsestr(wheel.read(f"{info}/WHEEL").decode())
        found = (headers.get_all("Tag"), headers.get("Root-Is-Purelib"))
        if found != ([f"py3-none-{platform}"], "false"):
            failures.append(f"its WHEEL file gives tags and purelib {found}, not "
                            f"py3-none-{platform} and false")
        metadata = wheel.read(f"{info}/METADATA").decode().splitlines()
        for line in ("Name: klav", f"Version: {version}"):
            if line not in metadata:
                failures.append(f"its METADATA lacks {line!r}")
        modules = {f"klav/{p.name}" for p in (ROOT / "python/klav").iterdir()
                   if p.suffix == ".py" or p.name == "py.typed"}
        expected = modules | {f"klav/{name}" for name in libraries}
        package = {name for name in names if name.startswith("klav/")}
        if package != expected:
            failures.append(f"holds {sorted(package - expected)} more and "
                            f"{sorted(expected - package)} less than the package's modules and "
                            "the platform's libraries")
        for name in libraries:
            if f"klav/{name}" in names and machine(wheel.read(f"klav/{name}")) != expected_machine:
                failures.append(f"{name} is built for {machine(wheel.read(f'klav/{name}'))}, "
                                f"not {expected_machine}")
        recorded = {}
        for line in wheel.read(f"{info}/RECORD").decode().splitlines():
            entry, digest, size = line.rsplit(",", 2)
            recorded[entry] = (digest, size)
        if set(recorded) != names:
            failures.append(f"RECORD lists {sorted(set(recorded) ^ names)} wrongly")
        for entry, (digest, size) in recorded.items():
            if entry == f"{info}/RECORD" or entry not in names:
                continue
            data = wheel.read(entry)
            actual = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
            if digest != f"sha256={actual}" or size != str(len(data)):
                failures.append(f"RECORD's hash or size of {entry} is wrong")
    return failures


def main() -> int:
    if len(sys.argv) != 3 or sys.argv[2] not in PLATFORMS:
        print("usage: check_wheel.py WHEEL linux_x86_64|win32|win_amd64", file=sys.stderr)
        return 2
    path = Path(sys.argv[1])
    if not path.is_file():
        print(f"FAILED: no wheel {path}")
        return 1
    failures = check(path, sys.argv[2])
    for failure in failures:
        print(f"FAILED: {path}: {failure}")
    if not failures:
        print(f"{path}: every check passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
