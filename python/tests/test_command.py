"""``python -m klav`` as a pip user checks an install with it, against libraries found by their
run-time names alone, as a distribution's runtime package ships them."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
from pathlib import Path
from typing import Dict

from conftest import banded, png, state

PYTHON_DIR = Path(__file__).resolve().parent.parent
STEMS = ("klav_sim", "klav_media")


def runtime_only(tmp_path: Path) -> Dict[str, str]:
    """An environment whose search path holds the libraries under libNAME.so.1 only."""
    runtime = tmp_path / "runtime"
    runtime.mkdir()
    for folder in os.environ.get("LD_LIBRARY_PATH", "").split(":"):
        for stem in STEMS:
            found = Path(folder) / f"lib{stem}.so.1"
            if found.exists() and not (runtime / found.name).exists():
                shutil.copyfile(found.resolve(), runtime / found.name)
    assert sorted(p.name for p in runtime.iterdir()) == sorted(f"lib{s}.so.1" for s in STEMS)
    return {**os.environ, "LD_LIBRARY_PATH": str(runtime), "PYTHONPATH": str(PYTHON_DIR)}


def klav_command(env: Dict[str, str], *arguments: str) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, "-m", "klav", *arguments], env=env,
                          capture_output=True, text=True)


def test_info_and_show_work_with_the_runtime_names_alone(tmp_path: Path) -> None:
    env = runtime_only(tmp_path)
    panel = tmp_path / "panel"
    info = klav_command(env, "info", "--sim", str(panel))
    assert info.returncode == 0, info.stderr
    rows = dict(line.split(None, 1) for line in info.stdout.splitlines() if line)
    assert rows["model"] == "K915" and rows["screen"] == "240x320 at 0 degrees"
    picture = tmp_path / "photo.png"
    picture.write_bytes(png(banded((480, 640))))
    shown = klav_command(env, "show", str(picture), "--sim", str(panel))
    assert shown.returncode == 0 and shown.stdout.startswith("shown "), shown.stderr
    assert state(panel)["display-mode"] == "dynamic" and state(panel)["stored-files"] == "1"


def test_failures_and_usage_errors_have_their_status(tmp_path: Path) -> None:
    env = runtime_only(tmp_path)
    missing = klav_command(env, "show", str(tmp_path / "none.png"), "--sim", str(tmp_path / "p"))
    assert missing.returncode == 1
    assert missing.stderr.startswith("python -m klav: prepare_picture: cannot read ")
    assert klav_command(env, "show").returncode == 2
    assert klav_command(env, "show", "x.png", "--fit", "fill").returncode == 2
