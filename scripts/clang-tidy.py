#!/usr/bin/env python3
"""Runs clang-tidy (checks in .clang-tidy) over the sources of src/ and tools/.

    scripts/clang-tidy.py BUILD_DIR [-j N] [--no-cache]

BUILD_DIR must hold a finished build: compile_commands.json gives each file's
flags and ninja's dependency log the files it includes. Exits 1 on any finding.

Each file is checked with a precompiled header of the Qt and standard headers
its target's sources include (built for the run with the clang of the same
version), which spares clang-tidy parsing them for every file again; a file
that does not come out clean that way is checked again without it, so what
is reported (and cached) is always the plain check's result.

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
import tempfile
import time

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), '..'))
CHECKED = ('src/', 'tools/')


def tool():
    # 22 leaves the declarations of system headers out of its checks: about
    # half the time of 14 (Debian's default) over this tree.
    for name in ('clang-tidy-22', 'clang-tidy', 'clang-tidy-14'):
        path = shutil.which(name)
        if path:
            return path
    sys.exit('clang-tidy is not installed (scripts/setup.sh installs it)')


def object_of(command):
    words = shlex.split(command)
    return words[words.index('-o') + 1] if '-o' in words else None


# libstdc++ 12's stable_sort calls get_temporary_buffer, which clang 22 calls
# deprecated from inside the library: under the -Werror of CI builds that is
# an error in a system header. Our own deprecated calls fail the build (g++).
COMPILE_ARGS = ['-Wno-error=deprecated-declarations']


def flags_of(entry):
    """The compiler's arguments of an entry without its source, output and
    dependency files: the same for every file of a target."""
    words, flags, skip = shlex.split(entry['command'])[1:], [], False
    for w in words:
        if skip:
            skip = False
        elif w in ('-o', '-MF', '-MT', '-MQ'):
            skip = True
        elif w not in ('-c', '-MD', '-MMD', entry['file']):
            flags.append(w)
    return tuple(flags)


# Qt's headers and the standard library's: self-contained and order-free, so
# one precompiled header can stand in for them in every file of a target.
SHARED_INCLUDE = re.compile(r'^\s*#\s*include\s*<(Q\w*|[a-z_]+)>', re.M)


def shared_includes(paths):
    names = set()
    for path in paths:
        try:
            with open(path, encoding='utf-8', errors='replace') as f:
                names.update(SHARED_INCLUDE.findall(f.read()))
        except OSError:
            pass
    return sorted(names)


def build_pch(compiler, flags, directory, includes, folder, index):
    """A precompiled header of the includes under the flags of a target, or
    None where it cannot be made (the files are then checked without one)."""
    header = os.path.join(folder, f'shared{index}.h')
    with open(header, 'w') as f:
        f.writelines(f'#include <{name}>\n' for name in includes)
    pch = header + '.pch'
    run = subprocess.run([compiler, '-x', 'c++-header', *flags, *COMPILE_ARGS, header, '-o', pch],
                         cwd=directory, capture_output=True, text=True)
    return pch if run.returncode == 0 else None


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
    deps = dependencies(build)
    digests = Digests(build)

    def read_by(entry):
        return deps.get(os.path.relpath(os.path.join(entry['directory'], object_of(entry['command']) or ''), build))

    def key(entry):
        read = None if args.no_cache else read_by(entry)
        if not read:
            return None  # not built by ninja: always checked
        h = hashlib.sha256()
        for part in (version, config.decode(), ' '.join(COMPILE_ARGS), placeholders(entry['command'])):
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
            todo.append((entry, k))

    # Files of a target share their flags; a target with a single file to
    # check would spend more on its precompiled header than it saves.
    targets = {}
    for entry, _ in todo:
        targets.setdefault(flags_of(entry), []).append(entry)
    compiler = os.path.join(os.path.dirname(os.path.realpath(binary)), 'clang++')
    if not os.access(compiler, os.X_OK):
        targets = {}

    def project_files(group):
        files = set()
        for entry in group:
            files.add(os.path.realpath(entry['file']))
            for path in read_by(entry) or ():
                full = os.path.realpath(os.path.join(build, path))
                if os.path.relpath(full, ROOT).startswith(CHECKED):
                    files.add(full)
        return sorted(files)

    def run_tidy(path, pch=None):
        extra = [f'--extra-arg={arg}' for arg in COMPILE_ARGS + (['-include-pch', pch] if pch else [])]
        run = subprocess.run([binary, '-p', build, '--quiet', *extra, path], capture_output=True, text=True)
        # clang-tidy counts the warnings of system headers it hid on stderr,
        # and names each command of a file built under several as it goes.
        noise = re.compile(r'^\d+ warnings? (and \d+ errors? )?generated\.$|^Suppressed \d+ warnings|^Use -header-filter'
                           r'|^\[\d+/\d+\] \(\d+/\d+\) Processing file ')
        errors = '\n'.join(l for l in run.stderr.splitlines() if not noise.match(l))
        report = (run.stdout + errors).strip()
        return run.returncode == 0 and not report, report

    def check(item, pch):
        entry, k = item
        path = entry['file']
        header = pch.result() if pch else None
        clean, report = run_tidy(path, header)
        if header and not clean:
            clean, report = run_tidy(path)  # findings come from the plain check
            header = None
        if clean and k:
            os.makedirs(cache, exist_ok=True)
            open(os.path.join(cache, k), 'w').close()
        return path, clean, report, header is not None

    start = time.monotonic()
    failed, precompiled = [], 0
    with tempfile.TemporaryDirectory(prefix='clang-tidy-pch-') as folder, \
            concurrent.futures.ThreadPoolExecutor(max(1, args.j)) as pool:
        # Headers first, each target's files after it: a file waits only for
        # a header already being made.
        pchs = {flags: pool.submit(build_pch, compiler, flags, group[0]['directory'],
                                   shared_includes(project_files(group)), folder, n)
                for n, (flags, group) in enumerate(targets.items()) if len(group) > 1}
        todo.sort(key=lambda item: list(targets).index(flags_of(item[0])) if targets else 0)
        jobs = [pool.submit(check, item, pchs.get(flags_of(item[0]))) for item in todo]
        for job in jobs:
            path, clean, report, used = job.result()
            precompiled += used
            if not clean:
                failed.append(path)
                print(report or f'{path}: clang-tidy failed', flush=True)
    forget_unused(cache)
    print(f'clang-tidy: {len(entries)} files, {cached} unchanged since a clean check, {len(todo)} checked '
          f'({precompiled} with a precompiled header) in {time.monotonic() - start:.1f} s, {len(failed)} with findings')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
