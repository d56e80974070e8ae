#!/usr/bin/python3
"""Builds a wheel of the Python package that carries native libraries.

The package itself is built by pip and setuptools from python/ (offline, in a copy of the
folder so that the sources stay clean); the libraries are then added inside the package, beside
__init__.py, where it loads them from, under their plain names (libklav_media.so for
libklav_media.so.1.0.0), and the wheel is tagged for their platform.

Usage: python_wheel.py OUT_DIR PLATFORM_TAG LIBRARY...
  PLATFORM_TAG: linux_x86_64, win32 or win_amd64
"""

from __future__ import annotations

import base64
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
PLATFORMS = ("linux_x86_64", "win32", "win_amd64")
# Entries keep one time stamp, so the same inputs make the same wheel.
STAMP = (2020, 1, 1, 0, 0, 0)


def record_line(name: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def pure_wheel(work: Path) -> Path:
    source = work / "python"
    shutil.copytree(ROOT / "python", source,
                    ignore=shutil.ignore_patterns("tests", "__pycache__", "build", "*.egg-info"))
    subprocess.run([sys.executable, "-m", "pip", "wheel", "--quiet", "--no-deps", "--no-index",
                    "--no-build-isolation", "--wheel-dir", str(work / "pure"), str(source)],
                   check=True)
    (wheel,) = (work / "pure").glob("*.whl")
    return wheel


def main() -> int:
    if len(sys.argv) < 4 or sys.argv[2] not in PLATFORMS:
        print("usage: python_wheel.py OUT_DIR linux_x86_64|win32|win_amd64 LIBRARY...",
              file=sys.stderr)
        return 2
    out_dir, platform, libraries = Path(sys.argv[1]), sys.argv[2], [Path(p) for p in sys.argv[3:]]
    for library in libraries:
        if not library.is_file():
            print(f"python_wheel: no library {library}", file=sys.stderr)
            return 1
    with tempfile.TemporaryDirectory() as temp:
        pure = pure_wheel(Path(temp))
        name, version = pure.name.split("-")[:2]
        info = f"{name}-{version}.dist-info"
        tag = f"py3-none-{platform}"
        entries = {}
        with zipfile.ZipFile(pure) as wheel:
            for entry in wheel.namelist():
                if entry != f"{info}/RECORD":
                    entries[entry] = wheel.read(entry)
        lines = entries[f"{info}/WHEEL"].decode().splitlines()
        # A header block: a blank line would end it before the lines added here.
        lines = [line for line in lines
                 if line.strip() and not line.startswith(("Tag:", "Root-Is-Purelib:"))]
        lines += ["Root-Is-Purelib: false", f"Tag: {tag}"]
        entries[f"{info}/WHEEL"] = ("\n".join(lines) + "\n").encode()
        for library in libraries:
            # The package loads a library by its plain name; a versioned file takes that name.
            plain = re.sub(r"\.so(\.[0-9]+)+$", ".so", library.name)
            entries[f"{name}/{plain}"] = library.read_bytes()
        record = [record_line(entry, data) for entry, data in entries.items()]
        record.append(f"{info}/RECORD,,")
        entries[f"{info}/RECORD"] = ("\n".join(record) + "\n").encode()

        out_dir.mkdir(parents=True, exist_ok=True)
        target = out_dir / f"{name}-{version}-{tag}.whl"
        with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as wheel:
            for entry, data in entries.items():
                member = zipfile.ZipInfo(entry, STAMP)
                member.compress_type = zipfile.ZIP_DEFLATED
                # Libraries keep their execute bit where the platform has one.
                member.external_attr = (0o755 if entry.endswith(".so") else 0o644) << 16
                wheel.writestr(member, data)
    print(f"python_wheel: {os.path.relpath(target)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
