#!/usr/bin/env python3
"""A corpus of damaged database files, and what vintu's commands do with them.

Builds a small database with the given vintu (items over three levels, tags,
estimates, logged time, descriptions, a queue, a stored model), then makes one
damaged copy per fault:
  - each table's and each index's root page overwritten with garbage;
  - each index's root page made an empty leaf (an index that finds nothing);
  - the file header's fields garbled (page size, counts, schema cookie);
  - the file truncated at several lengths;
and runs each command below on a fresh copy of each. A command refuses a file
when it exits non-zero and leaves it byte for byte as it was; it writes to a
damaged file when it exits 0 and the file changed. Prints a line per file and
the totals: files every command refuses, and runs that wrote to a damaged file.
Only files that SQLite's own integrity check calls damaged count.

Usage: tests/damaged_corpus.py VINTU [--keep DIR]
"""
import hashlib
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

COMMANDS = [
    ["pwd"],
    [],
    ["q"],
    ["add", "-t", "New", "--open-interval=false"],
    ["update", "1", "-t", "Renamed"],
    ["go", "1"],
    ["stats"],
    ["check"],
]


def run(vintu, cwd, args, stdin=subprocess.DEVNULL):
    env = dict(os.environ, NO_COLOR="1", EDITOR="true")
    return subprocess.run([vintu] + args, cwd=cwd, env=env, stdin=stdin,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def build_sample(vintu, work):
    sample = os.path.join(work, "sample")
    os.mkdir(sample)
    def ok(*args):
        r = run(vintu, sample, list(args))
        if r.returncode != 0:
            sys.exit(f"corpus: {' '.join(args)}: {r.stdout.decode()}{r.stderr.decode()}")
    desc = os.path.join(work, "desc.md")
    with open(desc, "w") as f:
        f.write("# Notes\n\nSome **bold** text, `code` and a [link](https://example.com).\n" * 40)
    for i in range(1, 9):
        ok("add", "-t", f"Item {i}", "-a", f"i{i}", "-e", f"{i}h", "-l", f"{i * 10}m",
           "-d", str(i % 5), "--tag", "t", f"--desc={desc}")
        for j in range(1, 4):
            ok("add", "-t", f"Child {i}.{j}", f"i{i}", "-e", "30m", "-l", "20m", "-d", str(j))
    for i in (1, 2, 3):
        ok("q", f"i{i}")
    run(vintu, sample, ["stats"])
    return sample


def faults(db_path):
    """(name, function that damages a file) for each fault."""
    con = sqlite3.connect(db_path)
    page_size = con.execute("PRAGMA page_size").fetchone()[0]
    btrees = con.execute(
        "SELECT type, name, rootpage FROM sqlite_schema WHERE rootpage > 0 ORDER BY rootpage"
    ).fetchall()
    con.close()
    size = os.path.getsize(db_path)

    def overwrite(page, data):
        def damage(path):
            with open(path, "r+b") as f:
                f.seek((page - 1) * page_size + (100 if page == 1 else 0))
                f.write(data)
        return damage

    out = []
    for kind, name, root in btrees:
        out.append((f"{kind} {name}: root page garbage", overwrite(root, b"\xff" * 64)))
        if kind == "index":
            empty = bytes([0x0A, 0, 0, 0, 0, (page_size >> 8) & 0xFF, page_size & 0xFF, 0])
            out.append((f"{kind} {name}: root page an empty leaf", overwrite(root, empty)))
    for offset, data, what in [(16, b"\x00\x03", "page size 3"), (28, b"\xff\xff\xff\xff", "page count"),
                               (32, b"\x00\x00\x00\x09", "first freelist page"),
                               (40, b"\x00\x00\x00\x07", "schema cookie"),
                               (52, b"\x00\x00\x00\x09", "largest root page")]:
        def damage(path, offset=offset, data=data):
            with open(path, "r+b") as f:
                f.seek(offset)
                f.write(data)
        out.append((f"header: {what}", damage))
    for fraction in (0.25, 0.5, 0.75, 0.9):
        length = int(size * fraction) // page_size * page_size
        for cut in (length, length + page_size // 2):
            def damage(path, cut=cut):
                os.truncate(path, cut)
            out.append((f"truncated to {cut} of {size} bytes", damage))
    return out


def damaged(path):
    try:
        con = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
        rows = con.execute("PRAGMA integrity_check").fetchall()
        con.close()
        return rows != [("ok",)]
    except sqlite3.DatabaseError:
        return True


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    vintu = os.path.abspath(sys.argv[1])
    keep = sys.argv[3] if len(sys.argv) > 3 and sys.argv[2] == "--keep" else None
    work = keep or tempfile.mkdtemp(prefix="vintu-corpus-")
    os.makedirs(work, exist_ok=True)
    try:
        sample = build_sample(vintu, work)
        db = os.path.join(sample, "database.db")
        files = refused_by_all = wrote_runs = files_written = 0
        for name, damage in faults(db):
            case = os.path.join(work, "case")
            shutil.rmtree(case, ignore_errors=True)
            shutil.copytree(sample, case)
            damage(os.path.join(case, "database.db"))
            if not damaged(os.path.join(case, "database.db")):
                continue
            files += 1
            pristine = os.path.join(work, "pristine.db")
            shutil.copyfile(os.path.join(case, "database.db"), pristine)
            refusing, writing = 0, []
            for args in COMMANDS:
                shutil.copyfile(pristine, os.path.join(case, "database.db"))
                before = digest(os.path.join(case, "database.db"))
                r = run(vintu, case, args)
                changed = digest(os.path.join(case, "database.db")) != before
                if r.returncode != 0 and not changed:
                    refusing += 1
                if r.returncode == 0 and changed:
                    writing.append(" ".join(args) or "(view)")
            everyone = refusing == len(COMMANDS)
            refused_by_all += everyone
            wrote_runs += len(writing)
            files_written += bool(writing)
            status = "refused by every command" if everyone else f"{refusing}/{len(COMMANDS)} refuse"
            extra = f"; exited 0 after writing: {', '.join(writing)}" if writing else ""
            print(f"{name}: {status}{extra}")
        print(f"damaged files: {files}; refused by every command: {refused_by_all}; "
              f"files some command wrote to and exited 0: {files_written} "
              f"({wrote_runs} runs)")
    finally:
        if not keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
