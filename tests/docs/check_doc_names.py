#!/usr/bin/env python3
"""Checks that every file and name a document quotes in backticks is found in the tree.

A quoted path (it holds a "/" or ends in a file extension) must exist, or, for what
the build makes (a library, a build folder), be named in a source file; "*" and a
"<folder>" part match anything. A quoted name (letters, digits, "_" and "::") must
occur in a source file. Other quotes (commands, options, addresses) are not names
and are passed over.

Usage: check_doc_names.py DOCUMENT REPOSITORY
"""

import re
import sys
from pathlib import Path

SOURCE_SUFFIXES = {".h", ".cpp", ".py", ".sh", ".cmake", ".txt"}
SKIPPED_FOLDERS = {".git", "node_modules"}
NAME = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*$")
PATH = re.compile(r"^[A-Za-z0-9_.<>*/-]+$")


def source_text(repo: Path) -> str:
    parts = []
    for file in repo.rglob("*"):
        if any(part in SKIPPED_FOLDERS or part.startswith("build") for part in file.relative_to(repo).parts):
            continue
        if file.is_file() and (file.suffix in SOURCE_SUFFIXES or file.name == "CMakeLists.txt"):
            parts.append(file.read_text(encoding="utf-8", errors="replace"))
    return "\n".join(parts)


def path_exists(repo: Path, quoted: str) -> bool:
    pattern = re.sub(r"<[^>]*>", "*", quoted.rstrip("/"))
    if "*" in pattern:
        return any(True for _ in repo.glob(pattern)) or any(True for _ in repo.glob("**/" + pattern))
    # A bare file name (no folder) may live anywhere in the tree; a path is from the root,
    # or from the program folder for what the build puts there (plugins/...).
    if "/" not in pattern:
        return any(True for _ in repo.rglob(pattern))
    return (repo / pattern).exists() or any(True for _ in repo.rglob(Path(pattern).name))


def is_path(quoted: str) -> bool:
    return "/" in quoted or re.search(r"\.[a-z]{1,4}$", quoted) is not None


def missing_names(document: Path, repo: Path) -> list[str]:
    text = document.read_text(encoding="utf-8")
    quoted = sorted(set(re.findall(r"`([^`\n]+)`", text)))
    sources = source_text(repo)
    missing = []
    for item in quoted:
        if item.startswith("-") or "://" in item or " " in item or "=" in item or "|" in item:
            continue
        if is_path(item) and PATH.match(item):
            if not path_exists(repo, item) and item.rstrip("/") not in sources:
                missing.append(f"file {item}")
        elif NAME.match(item):
            last = item.split("::")[-1]
            if re.search(r"\b" + re.escape(last) + r"\b", sources) is None:
                missing.append(f"name {item}")
    return missing


def main(argv: list[str]) -> int:
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    document, repo = Path(argv[1]), Path(argv[2])
    missing = missing_names(document, repo)
    for item in missing:
        print(f"{document.name}: {item} is not in the tree", file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
