#!/usr/bin/env bash
# Prints what takes the space in a linked Windows image: bytes per library (code, read-only
# data, unwind tables, data, resources) read from the linker's map file, the image's own
# section sizes, and optionally the largest functions and tables.
#
#   scripts/size-report.sh [MAP] [--top N] [--members LIBRARY] [--check BYTES]
#
# --top N lists the N largest pieces (functions, with -ffunction-sections); --members LIBRARY
# lists the bytes per member object of one library of the table (e.g. stdc++: which parts of
# the C++ run-time are pulled in). --check BYTES fails (exit 1) when the image is larger than
# BYTES or links the C++ stream and locale machinery, naming what pulled it in (CTest's
# stub_size runs it on the win64 stub).
#
# MAP defaults to build/win64/engine/velmora-stub.map; the win32 stub's map and kel.lib's
# (build/*/kel/kel.map) are written by the same builds. The image is the map's name with the
# extension the build gives it (.exe, or .lib for kel).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
map=$root/build/win64/engine/velmora-stub.map
top=0
members=
check=0
while [ $# -gt 0 ]; do
  case $1 in
    --top) top=$2; shift 2 ;;
    --members) members=$2; shift 2 ;;
    --check) check=$2; shift 2 ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    *) map=$1; shift ;;
  esac
done
[ -f "$map" ] || { echo "size-report: no map file $map (build the target first)" >&2; exit 1; }
image=
for ext in exe lib dll; do
  [ -f "${map%.map}.$ext" ] && { image=${map%.map}.$ext; break; }
done

python3 - "$map" "$image" "$top" "$members" "$check" <<'EOF'
import os, re, shutil, subprocess, sys
from collections import defaultdict

map_path, image, top, members, check = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], int(sys.argv[5])
objdump = shutil.which('x86_64-w64-mingw32-objdump') or 'objdump'   # reads PE32 and PE32+

# Output sections grouped into the columns of the report; anything else (the import tables,
# TLS, constructors list) goes to "other".
KINDS = {'.text': 'code', '.rdata': 'rodata', '.pdata': 'unwind', '.xdata': 'unwind',
         '.data': 'data', '.bss': 'bss', '.rsrc': 'rsrc'}
COLUMNS = ['code', 'rodata', 'unwind', 'data', 'rsrc', 'other']

def owner(path):
    """The library an input file belongs to: an archive's name, or the object's target."""
    m = re.search(r'([^/\\]+)\.a\(', path)
    if m:
        name = m.group(1)
        name = name[3:] if name.startswith('lib') else name
        if re.fullmatch(r'kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|uuid|ntdll', name):
            return 'system import stubs'
        return name
    m = re.search(r'CMakeFiles/([^/]+)\.dir/', path)
    if m:
        return m.group(1) + ' (objects)'
    if re.search(r'crt[^/]*\.o$|\.o$', path):
        return 'C run-time start-up'
    return path

# The C++ streams and the locale they build (every facet, for char and wchar_t) cost about
# 650 KiB; the engine reads and writes files through its FileSystem instead.
STREAMS = re.compile(r'libstdc\+\+\.a\((locale_init|ios_init|fstream-inst|sstream-inst|istream-inst|'
                     r'ostream-inst|iostream-inst)\.o\)')
pulled = defaultdict(list)   # stream member -> the files whose references linked it
totals = defaultdict(lambda: defaultdict(int))
member_bytes = defaultdict(int)   # file bytes per member object of the library named by --members
pieces = []              # (size, kind, section name, owner) for --top
outsec = None
pending = None
started = False
entry = re.compile(r'^\s+(0x[0-9a-fA-F]+)\s+(0x[0-9a-fA-F]+)\s+(\S.*)$')
member = None
with open(map_path, errors='replace') as f:
    for line in f:
        line = line.rstrip('\n')
        if not started:
            # The head of the map: each archive member linked, then (indented) who needed it.
            if line and not line[0].isspace():
                member = STREAMS.search(line.split()[0])
                if member and len(line.split()) > 1:
                    pulled[member.group(1)].append(line.split(None, 1)[1])
            elif member and line.strip():
                pulled[member.group(1)].append(line.strip())
            started = line.startswith('Linker script and memory map')
            continue
        if re.match(r'^\.[\w$.]+', line):           # an output section
            outsec = line.split()[0]
            pending = None
            continue
        if outsec is None:
            continue
        m = re.match(r'^ (\S+)(.*)$', line)         # an input section, maybe wrapped
        if m and not line.startswith('  '):
            name, rest = m.group(1), m.group(2)
            if name.startswith('*') and name != '*fill*':
                pending = None                      # a pattern of the linker script
                continue
            e = entry.match(' ' + rest) if rest.strip() else None
            if e is None and rest.strip():
                pending = None                      # e.g. a LOAD line
                continue
            if e is None:
                pending = name
                continue
            section, (size, path) = name, (int(e.group(2), 16), e.group(3))
        else:
            e = entry.match(line)
            if not (e and pending):
                continue
            section, size, path = pending, int(e.group(2), 16), e.group(3)
        pending = None
        if size == 0:
            continue
        kind = KINDS.get(outsec, 'other')
        who = 'alignment padding' if section == '*fill*' else owner(path)
        totals[who][kind] += size
        if kind != 'bss':
            pieces.append((size, kind, section, who))
            if who == members:
                member_bytes[re.sub(r'^.*[/\\]', '', path)] += size

def kb(n):
    return f'{n / 1024:9.1f}'

rows = sorted(totals.items(), key=lambda kv: -sum(v for k, v in kv[1].items() if k != 'bss'))
print(f'Bytes in the image per library, from {map_path} (KiB; bss takes no file space)')
print(f'{"library":34}' + ''.join(f'{c:>9}' for c in COLUMNS) + f'{"total":>10}')
grand = defaultdict(int)
for who, cols in rows:
    total = sum(v for k, v in cols.items() if k != 'bss')
    for k, v in cols.items():
        grand[k] += v
    print(f'{who[:34]:34}' + ''.join(kb(cols.get(c, 0)) for c in COLUMNS) + ' ' + kb(total))
print(f'{"all":34}' + ''.join(kb(grand.get(c, 0)) for c in COLUMNS) + ' '
      + kb(sum(v for k, v in grand.items() if k != 'bss')))

if image:
    out = subprocess.run([objdump, '-h', image], capture_output=True, text=True).stdout
    print(f'\nThe image {image}: {os.path.getsize(image)} bytes')
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 7 and parts[0].isdigit():
            print(f'  {parts[1]:10} {int(parts[2], 16):>10} bytes')

failures = []
if check and image and os.path.getsize(image) > check:
    failures.append(f'{image} is {os.path.getsize(image)} bytes, over the budget of {check}')
if check:
    for name, by in sorted(pulled.items()):
        failures.append(f'the C++ stream machinery is linked: {name}.o, needed by {by[0][:160]}')

if members:
    print(f'\nMembers of {members} by bytes in the image')
    for name, size in sorted(member_bytes.items(), key=lambda kv: -kv[1]):
        print(f'{size:>9} {name}')

if top:
    pieces.sort(reverse=True)
    names = [p[2].split('$', 1)[1] if '$' in p[2] else p[2] for p in pieces[:top]]
    names = subprocess.run(['c++filt'], input='\n'.join(names), capture_output=True,
                           text=True).stdout.splitlines() or names
    print(f'\nThe {top} largest pieces')
    for (size, kind, _, who), name in zip(pieces, names):
        print(f'{size:>9} {kind:7} {who[:24]:24} {name[:100]}')

if failures:
    print('\nsize check failed:\n  ' + '\n  '.join(failures))
    sys.exit(1)
EOF
