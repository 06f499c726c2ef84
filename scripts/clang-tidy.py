#!/usr/bin/env python3
"""Runs clang-tidy (checks in .clang-tidy) over the sources of src/ and tools/.

    scripts/clang-tidy.py BUILD_DIR [-j N] [--no-cache]

BUILD_DIR must hold a finished build: compile_commands.json gives each file's
flags and ninja's dependency log the files it includes. Exits 1 on any finding.

A file that came out clean is not checked again while nothing it reads has
changed: the cache key is the digest of the clang-tidy version, .clang-tidy,
the file's compile command and the contents of every file it includes (the
compiler's own list), with the source and build folders written as
placeholders so another checkout of the same tree finds the same keys. The
cache lives in QKV_TIDY_CACHE (default ~/.cache/qkvtbom/clang-tidy); files
with findings are never cached, so their findings show on every run.
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import time

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), '..'))
CHECKED = ('src/', 'tools/')


def tool():
    for name in ('clang-tidy', 'clang-tidy-14'):
        path = shutil.which(name)
        if path:
            return path
    sys.exit('clang-tidy is not installed (scripts/setup.sh installs it)')


def object_of(command):
    words = shlex.split(command)
    return words[words.index('-o') + 1] if '-o' in words else None


def dependencies(build):
    """Object file -> the files its compilation read, from ninja's log."""
    out = subprocess.run(['ninja', '-C', build, '-t', 'deps'], capture_output=True, text=True).stdout
    deps, current = {}, None
    for line in out.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(' '):
            head = line.split(': #deps', 1)
            current = head[0] if len(head) == 2 and '(VALID)' in line else None
            if current is not None:
                deps[current] = []
        elif current is not None:
            deps[current].append(line.strip())
    return deps


class Digests:
    """Digests of files with the folders written as placeholders: the build's
    forwarding headers name the source folder."""

    def __init__(self, build):
        self.known = {}
        self.folders = ((build.encode(), b'@BUILD@'), (ROOT.encode(), b'@SOURCE@'))

    def of(self, path):
        if path not in self.known:
            try:
                with open(path, 'rb') as f:
                    text = f.read()
                for folder, placeholder in self.folders:
                    text = text.replace(folder, placeholder)
                self.known[path] = hashlib.sha256(text).hexdigest()
            except OSError:
                self.known[path] = 'missing'
        return self.known[path]


def forget_unused(cache, days=30):
    """Drops the keys of states no run has met for a month."""
    limit = time.time() - days * 86400
    try:
        names = os.listdir(cache)
    except OSError:
        return
    for name in names:
        path = os.path.join(cache, name)
        try:
            if os.stat(path).st_mtime < limit:
                os.remove(path)
        except OSError:
            pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('build')
    ap.add_argument('-j', type=int, default=len(os.sched_getaffinity(0)))
    ap.add_argument('--no-cache', action='store_true')
    args = ap.parse_args()
    build = os.path.realpath(args.build)
    binary = tool()

    with open(os.path.join(build, 'compile_commands.json')) as f:
        entries = {}
        for e in json.load(f):
            # clang-tidy checks a file under each of its commands at once
            if os.path.relpath(os.path.realpath(e['file']), ROOT).startswith(CHECKED):
                entries.setdefault(e['file'], e)
        entries = list(entries.values())
    if not entries:
        sys.exit('no sources of src/ or tools/ in compile_commands.json')

    def placeholders(text):
        return text.replace(build, '@BUILD@').replace(ROOT, '@SOURCE@')

    version = subprocess.run([binary, '--version'], capture_output=True, text=True).stdout
    with open(os.path.join(ROOT, '.clang-tidy'), 'rb') as f:
        config = f.read()
    cache = os.environ.get('QKV_TIDY_CACHE') or os.path.join(
        os.environ.get('XDG_CACHE_HOME') or os.path.expanduser('~/.cache'), 'qkvtbom', 'clang-tidy')
    deps = {} if args.no_cache else dependencies(build)
    digests = Digests(build)

    def key(entry):
        read = deps.get(os.path.relpath(os.path.join(entry['directory'], object_of(entry['command']) or ''), build))
        if not read:
            return None  # not built by ninja: always checked
        h = hashlib.sha256()
        for part in (version, config.decode(), placeholders(entry['command'])):
            h.update(part.encode() + b'\0')
        for path in read:
            full = os.path.realpath(os.path.join(build, path))
            h.update(placeholders(full).encode() + b'\0' + digests.of(full).encode() + b'\0')
        return h.hexdigest()

    todo, cached = [], 0
    for entry in entries:
        k = key(entry)
        try:
            os.utime(os.path.join(cache, k))  # kept while in use
            cached += 1
        except (OSError, TypeError):
            todo.append((entry['file'], k))

    def check(item):
        path, k = item
        run = subprocess.run([binary, '-p', build, '--quiet', path], capture_output=True, text=True)
        # clang-tidy counts the warnings of system headers it hid on stderr.
        noise = re.compile(r'^\d+ warnings? (and \d+ errors? )?generated\.$|^Suppressed \d+ warnings|^Use -header-filter')
        errors = '\n'.join(l for l in run.stderr.splitlines() if not noise.match(l))
        report = (run.stdout + errors).strip()
        clean = run.returncode == 0 and not report
        if clean and k:
            os.makedirs(cache, exist_ok=True)
            open(os.path.join(cache, k), 'w').close()
        return path, clean, report

    start = time.monotonic()
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max(1, args.j)) as pool:
        for path, clean, report in pool.map(check, todo):
            if not clean:
                failed.append(path)
                print(report or f'{path}: clang-tidy failed', flush=True)
    forget_unused(cache)
    print(f'clang-tidy: {len(entries)} files, {cached} unchanged since a clean check, {len(todo)} checked '
          f'in {time.monotonic() - start:.1f} s, {len(failed)} with findings')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
