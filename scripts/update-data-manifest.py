#!/usr/bin/env python3
"""Rewrites data/shipped.sha256: the SHA-256 of every committed version of every shipped file of
data/ and of its current version. Run it after changing a shipped file (the build refuses a
shipped file whose current version the manifest does not know)."""
import hashlib
import pathlib
import subprocess

ROOT = pathlib.Path(__file__).resolve().parent.parent
DATA = ROOT / "data"
MANIFEST = DATA / "shipped.sha256"
HEADER = "# SHA-256 of every version of every file shipped into Data/ (cmake/InstallData.cmake); append, never remove."


def git(*args):
    return subprocess.run(["git", "-C", str(ROOT), *args], capture_output=True, check=True).stdout


names = []
for line in MANIFEST.read_text(encoding="utf-8").splitlines():
    if line.strip() and not line.startswith("#"):
        name = line.split(None, 1)[1].lstrip("*")
        if name not in names:
            names.append(name)
lines, seen = [HEADER], set()
for name in names:
    versions = [git("show", f"{rev}:data/{name}") for rev in reversed(git("log", "--format=%H", "--", f"data/{name}").decode().split())]
    versions.append((DATA / name).read_bytes())
    for blob in versions:
        digest = hashlib.sha256(blob).hexdigest()
        if (digest, name) not in seen:
            seen.add((digest, name))
            lines.append(f"{digest}  {name}")
# keep whatever the manifest listed before as well (versions shipped from elsewhere)
for line in MANIFEST.read_text(encoding="utf-8").splitlines():
    if line.strip() and not line.startswith("#"):
        digest, name = line.split(None, 1)
        if (digest.lower(), name.lstrip("*")) not in seen:
            seen.add((digest.lower(), name.lstrip("*")))
            lines.append(f"{digest.lower()}  {name.lstrip('*')}")
MANIFEST.write_text("\n".join(lines) + "\n", encoding="utf-8")
