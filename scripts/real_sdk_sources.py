#!/usr/bin/env python3
"""Lists the compile commands of the system sources that reach a USD or Alembic header, rewritten
to compile with -fsyntax-only against the real SDK headers in place of the host layers'.

Usage: real_sdk_sources.py COMPILE_COMMANDS ROOT USD_INCLUDES ALEMBIC_INCLUDES OUT_DIR

USD_INCLUDES and ALEMBIC_INCLUDES are colon-separated include folders of the real SDKs. One shell
command per source is written to OUT_DIR/commands.txt as "source<TAB>command"; the count is
printed. A source counts when it or a project header it includes (followed through the include
folders of its own command) includes a header of a host layer.
"""
import json
import os
import re
import shlex
import sys

EXCLUDED = re.compile(r'^(platform|tests|tools|bench|fuzz|build)/')
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    commands_path, root, usd_dirs, abc_dirs, out_dir = sys.argv[1:]
    root = os.path.realpath(root)
    layer_usd = os.path.join(root, 'platform/usd/include')
    layer_abc = os.path.join(root, 'platform/alembic/include')
    layers = (layer_usd, layer_abc)
    with open(commands_path) as f:
        entries = json.load(f)

    text_cache = {}

    def includes_of(path):
        if path not in text_cache:
            try:
                with open(path, errors='replace') as f:
                    text_cache[path] = INCLUDE.findall(f.read())
            except OSError:
                text_cache[path] = []
        return text_cache[path]

    def reaches_host(source, dirs):
        seen = set()
        stack = [source]
        while stack:
            path = stack.pop()
            if path in seen:
                continue
            seen.add(path)
            for kind, name in includes_of(path):
                search = ([os.path.dirname(path)] if kind == '"' else []) + dirs
                for d in search:
                    candidate = os.path.normpath(os.path.join(d, name))
                    if os.path.isfile(candidate):
                        if any(candidate.startswith(l + os.sep) for l in layers):
                            return True
                        if candidate.startswith(root + os.sep) and \
                                not EXCLUDED.match(os.path.relpath(candidate, root)):
                            stack.append(candidate)
                        break
        return False

    out = []
    seen_files = set()
    for e in entries:
        source = os.path.realpath(os.path.join(e['directory'], e['file']))
        rel = os.path.relpath(source, root)
        if rel.startswith('..') or EXCLUDED.match(rel) or source in seen_files:
            continue
        args = e['arguments'] if 'arguments' in e else shlex.split(e['command'])
        dirs = []
        for i, a in enumerate(args):
            for flag in ('-isystem', '-I'):
                if a == flag and i + 1 < len(args):
                    dirs.append(os.path.normpath(os.path.join(e['directory'], args[i + 1])))
                    break
                if a.startswith(flag) and len(a) > len(flag):
                    dirs.append(os.path.normpath(os.path.join(e['directory'], a[len(flag):])))
                    break
        if not reaches_host(source, dirs):
            continue
        seen_files.add(source)
        new = [args[0]]
        i = 1
        while i < len(args):
            a = args[i]
            if a in ('-o', '-MF', '-MT', '-MQ'):
                i += 2
                continue
            if a in ('-c', '-MD', '-MMD') or a == e['file'] or a == source:
                i += 1
                continue
            value = None
            if a == '-I' and i + 1 < len(args):
                value = args[i + 1]
                i += 1
            elif a.startswith('-I'):
                value = a[2:]
            if value is not None:
                d = os.path.normpath(os.path.join(e['directory'], value))
                if d == layer_usd:
                    new += ['-isystem' + x for x in usd_dirs.split(':') if x]
                elif d == layer_abc:
                    new += ['-isystem' + x for x in abc_dirs.split(':') if x]
                elif d.startswith(os.path.join(root, 'platform/usd') + os.sep) or \
                        d.startswith(os.path.join(root, 'platform/alembic') + os.sep):
                    pass
                else:
                    new.append('-I' + d)
                i += 1
                continue
            new.append(a)
            i += 1
        new += ['-fsyntax-only', source]
        out.append((rel, 'cd ' + shlex.quote(e['directory']) + ' && ' + shlex.join(new)))
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, 'commands.txt'), 'w') as f:
        for rel, cmd in out:
            f.write(rel + '\t' + cmd + '\n')
    print(len(out))


if __name__ == '__main__':
    main()
