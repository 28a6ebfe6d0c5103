#!/usr/bin/env python3
"""Every repository path that a Markdown page names exists.

    document_paths_test.py SOURCE_DIR PAGE...

A path is a word in backquotes, or the target of a link, whose first part is
a top-level file or directory of the source tree (`textio/units.cpp`,
`.ci/run`, `fuzz/corpus/<target>/`); words such as `build/...` or
`/usr/bin/python3` name no path of the repository and are not checked. A
part in angle brackets stands for any name. Prints each missing path with
its page and line and ends with status 1 when there is one.
"""

import glob
import os
import re
import subprocess
import sys

CODE = re.compile(r"`([^`]+)`")
LINK = re.compile(r"\]\(([^)#\s]+)")
PLACEHOLDER = re.compile(r"<[^<>/]*>")


def candidate_words(line):
    for code in CODE.findall(line):
        yield from code.split()
    yield from LINK.findall(line)


def names_repository_path(word, top_level):
    if "://" in word or word.startswith("/"):
        return False
    return word.split("/", 1)[0] in top_level and ("/" in word or "." in word)


def exists(source_dir, word):
    path = os.path.join(source_dir, word.rstrip("/"))
    if PLACEHOLDER.search(word):
        return bool(glob.glob(PLACEHOLDER.sub("*", path)))
    return os.path.exists(path)


def top_level_entries(source_dir):
    """The top-level names of the tracked files; without git, of the tree
    less its build directories."""
    try:
        tracked = subprocess.run(["git", "-C", source_dir, "ls-files"], capture_output=True, text=True,
                                 check=True).stdout.split("\n")
        if any(tracked):
            return {name.split("/", 1)[0] for name in tracked if name}
    except (OSError, subprocess.CalledProcessError):
        pass
    return {name for name in os.listdir(source_dir)
            if name != ".git" and not os.path.exists(os.path.join(source_dir, name, "CMakeCache.txt"))}


def missing_paths(source_dir, page):
    top_level = top_level_entries(source_dir)
    missing = []
    with open(os.path.join(source_dir, page), encoding="utf-8") as text:
        for number, line in enumerate(text, start=1):
            for word in candidate_words(line):
                word = word.strip(".,;:")
                if names_repository_path(word, top_level) and not exists(source_dir, word):
                    missing.append(f"{page}:{number}: {word}")
    return missing


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    source_dir = sys.argv[1]
    missing = [entry for page in sys.argv[2:] for entry in missing_paths(source_dir, page)]
    for entry in missing:
        print(f"names a path that does not exist: {entry}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
