"""The package's types as a host's type checker reads them: the right calls pass
``mypy --strict``, a wrong picture or fit does not."""

from __future__ import annotations

import subprocess
import sys
from pathlib import Path

PYTHON_DIR = Path(__file__).resolve().parent.parent

SNIPPET = '''
from pathlib import Path

import numpy
from PIL import Image

import klav

with klav.open(sim="panel") as panel:
    panel.show("photo.jpg", fit="contain", background=(1, 2, 3))
    panel.show(Path("photo.jpg"))
    panel.show(numpy.zeros((320, 240, 3), dtype=numpy.uint8))
    panel.show(Image.new("RGB", (240, 320)))
    panel.show(b"PNG", raw=True)
    sent: int = panel.play("clip.mp4", fit="stretch", fps=10)
    panel.show(123)  # refused
    panel.show("photo.jpg", fit="fill")  # refused
    panel.play("clip.mp4", fit="crop")  # refused
'''


def test_mypy_strict_accepts_the_right_calls_and_refuses_the_wrong(tmp_path: Path) -> None:
    snippet = tmp_path / "host.py"
    snippet.write_text(SNIPPET)
    result = subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-incremental",
         "--cache-dir", str(tmp_path / "cache"), "--config-file",
         str(PYTHON_DIR / "pyproject.toml"), str(snippet)],
        cwd=tmp_path, env={"MYPYPATH": str(PYTHON_DIR)}, capture_output=True, text=True)
    errors = [line for line in result.stdout.splitlines() if ": error:" in line]
    wrong = [f"host.py:{n}:" for n in (16, 17, 18)]
    assert len(errors) == 3 and all(any(w in e for e in errors) for w in wrong), result.stdout
