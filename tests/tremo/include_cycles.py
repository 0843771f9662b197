#!/usr/bin/env python3
"""Fails when the sources of one folder include each other in a circle.

   include_cycles.py SOURCE_ROOT FOLDER
   include_cycles.py --self-test     (a made-up folder with a circle must fail)

Each pair NAME.h / NAME.cpp of FOLDER is one unit; a unit depends on the units
whose header it includes (only headers of FOLDER count).  A circle of units
(card includes history, history includes card) means neither can be used or
tested without the other: the check prints the circle and exits with 1.
"""
import os
import re
import sys

if sys.argv[1:] == ['--self-test']:
    import subprocess
    import tempfile
    with tempfile.TemporaryDirectory() as tmp:
        os.makedirs(os.path.join(tmp, 'x'))
        files = {'a.h': '', 'a.cpp': '#include "x/b.h"\n', 'b.h': '#include "x/c.h"\n',
                 'c.cpp': '#include "x/a.h"\n', 'd.h': '#include "x/a.h"\n'}
        for name, text in files.items():
            with open(os.path.join(tmp, 'x', name), 'w', encoding='utf-8') as f:
                f.write(text)
        run = subprocess.run([sys.executable, __file__, tmp, 'x'], capture_output=True, text=True)
        expected = 'include circle in x: a -> b -> c -> a\n'
        if run.returncode != 1 or run.stdout != expected:
            print('self-test: expected status 1 and %r, got %d and %r'
                  % (expected, run.returncode, run.stdout))
            sys.exit(1)
        os.remove(os.path.join(tmp, 'x', 'c.cpp'))
        run = subprocess.run([sys.executable, __file__, tmp, 'x'], capture_output=True, text=True)
        if run.returncode != 0:
            print('self-test: a folder without a circle failed: %s' % run.stdout)
            sys.exit(1)
    print('self-test passed')
    sys.exit(0)

root, folder = sys.argv[1], sys.argv[2]
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
units = {}
for name in sorted(os.listdir(os.path.join(root, folder))):
    stem, ext = os.path.splitext(name)
    if ext not in ('.h', '.cpp'):
        continue
    with open(os.path.join(root, folder, name), encoding='utf-8') as f:
        text = f.read()
    deps = units.setdefault(stem, set())
    for path in include.findall(text):
        d, base = os.path.split(path)
        if d == folder and base.endswith('.h') and os.path.splitext(base)[0] != stem:
            deps.add(os.path.splitext(base)[0])

# Depth-first search; a unit met again while still on the path closes a circle.
state = {}
path = []


def visit(u):
    state[u] = 'open'
    path.append(u)
    for v in sorted(units.get(u, ())):
        if state.get(v) == 'open':
            circle = path[path.index(v):] + [v]
            print('include circle in %s: %s' % (folder, ' -> '.join(circle)))
            sys.exit(1)
        if v not in state:
            visit(v)
    path.pop()
    state[u] = 'done'


for u in sorted(units):
    if u not in state:
        visit(u)
print('%s: %d units, no include circle' % (folder, len(units)))
