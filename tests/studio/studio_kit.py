"""What the studio's tests share: starting klavctl studio on a fixture folder, reading its
address, raw requests with every header under the test's control, and small PNG files."""
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import time
import zlib

# Wine's start and a cold prefix can take long; the native studio answers at once.
START_SECONDS = 90


class Studio:
    """klavctl studio running on CONFIG (relative to the work folder; none: the built-in
    dashboard), with the simulated panel in work/sim."""

    def __init__(self, klavctl, runner, work, config, extra=()):
        self.work = work
        command = ([runner] if runner else []) + [klavctl, "--sim", "sim", "studio", "--no-browser",
                                                  *extra] + ([config] if config else [])
        self.log = open(os.path.join(work, "studio.log"), "w+")
        self.process = subprocess.Popen(command, cwd=work, stdout=subprocess.PIPE, stderr=self.log,
                                        text=True, start_new_session=True)
        deadline = time.monotonic() + START_SECONDS
        line = ""
        while time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if line.startswith("studio: ") or not line:
                break
        found = re.match(r"studio: http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+)$", line.strip())
        if not found:
            self.stop()
            raise RuntimeError("no studio address; it printed %r and said %s" % (line, self.said()))
        self.port = int(found.group(1))
        self.token = found.group(2)
        self.url = "http://127.0.0.1:%d" % self.port
        self.origin = self.url

    def said(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()

    def request(self, method, path, headers=None, body=b"", host=None, send_body=True):
        """One request on a connection of its own: (status, headers, body)."""
        lines = ["%s %s HTTP/1.1" % (method, path),
                 "Host: %s" % (host if host is not None else "127.0.0.1:%d" % self.port),
                 "Connection: close"]
        for name, value in (headers or {}).items():
            lines.append("%s: %s" % (name, value))
        if body or method == "POST":
            if not any(name.lower() == "content-length" for name in (headers or {})):
                lines.append("Content-Length: %d" % len(body))
        with socket.create_connection(("127.0.0.1", self.port), timeout=30) as connection:
            connection.sendall(("\r\n".join(lines) + "\r\n\r\n").encode())
            if send_body and body:
                connection.sendall(body)
            answer = b""
            while True:
                try:
                    chunk = connection.recv(65536)
                except ConnectionResetError:
                    break
                if not chunk:
                    break
                answer += chunk
        head, _, rest = answer.partition(b"\r\n\r\n")
        status_line, *header_lines = head.decode("latin-1").split("\r\n")
        answered = {}
        for header in header_lines:
            name, _, value = header.partition(":")
            answered[name.strip().lower()] = value.strip()
        return int(status_line.split()[1]), answered, rest

    def cookie(self):
        return {"Cookie": "klav_studio_%d=%s" % (self.port, self.token)}

    def changing(self):
        return dict(self.cookie(), Origin=self.origin)

    def stop(self):
        """Ctrl+C as a person gives it; the exit status."""
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGINT)
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        return self.process.returncode


def png(width, height, rgb):
    """A PNG of one colour."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    row = b"\x00" + bytes(rgb) * width
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


class Checks:
    """Named checks, counted; the script's last line says whether all held."""

    def __init__(self, name):
        self.name = name
        self.failures = 0

    def check(self, what, condition, detail=""):
        if not condition:
            print("FAILED: %s %s" % (what, detail))
            self.failures += 1

    def end(self):
        if self.failures:
            print("%s: %d checks failed" % (self.name, self.failures))
            return 1
        print("%s: all checks passed" % self.name)
        return 0


def work_folder():
    work = tempfile.mkdtemp(prefix="klav_studio_")
    os.makedirs(os.path.join(work, "sim"))
    os.makedirs(os.path.join(work, "cfg"))
    os.makedirs(os.path.join(work, "outside"))
    return work


def remove(work):
    shutil.rmtree(work, ignore_errors=True)
