#!/usr/bin/env python3
"""Where the bytes of a WebAssembly module go: by section, by function and by the
source file (object of the build's archives) that defines each function.

  wasm_sizes.py MODULE.wasm [--objects DIR] [--top N]

MODULE.wasm must carry a name section (link with --profiling-funcs); its code is the
same as the build's own, only the names are added. --objects names a build folder whose
lib*.a archives and CMakeFiles/**/*.o are read with llvm-nm to find which object
defines each function; functions found in none are grouped by their name's leading
namespace (the C++ runtime, libc, the dlmalloc allocator, ...).
"""

import argparse
import collections
import glob
import os
import re
import subprocess
import sys

SECTIONS = {0: "custom", 1: "type", 2: "import", 3: "function", 4: "table", 5: "memory",
            6: "global", 7: "export", 8: "start", 9: "element", 10: "code", 11: "data",
            12: "datacount", 13: "tag"}


def leb(data, pos):
    result = shift = 0
    while True:
        byte = data[pos]
        pos += 1
        result |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return result, pos


def read_module(path):
    data = open(path, "rb").read()
    if data[:4] != b"\0asm":
        sys.exit("%s: not a WebAssembly module" % path)
    pos = 8
    sections = []        # (name, size of the whole section with its header)
    bodies = []          # size of each defined function's body, in order
    names = {}           # function index -> name
    imported = 0
    while pos < len(data):
        start = pos
        kind = data[pos]
        size, body = leb(data, pos + 1)
        end = body + size
        name = SECTIONS.get(kind, str(kind))
        if kind == 0:
            length, p = leb(data, body)
            custom = data[p:p + length].decode("utf-8", "replace")
            name = "custom " + custom
            if custom == "name":
                p += length
                while p < end:
                    sub = data[p]
                    sub_size, q = leb(data, p + 1)
                    if sub == 1:
                        count, r = leb(data, q)
                        for _ in range(count):
                            index, r = leb(data, r)
                            n, r = leb(data, r)
                            names[index] = data[r:r + n].decode("utf-8", "replace")
                            r += n
                    p = q + sub_size
        elif kind == 2:
            count, p = leb(data, body)
            for _ in range(count):
                for _ in range(2):
                    n, p = leb(data, p)
                    p += n
                what = data[p]
                p += 1
                if what == 0:
                    imported += 1
                    _, p = leb(data, p)
                elif what == 1:
                    p += 1
                    flags, p = leb(data, p)
                    _, p = leb(data, p)
                    if flags & 1:
                        _, p = leb(data, p)
                elif what == 2:
                    flags, p = leb(data, p)
                    _, p = leb(data, p)
                    if flags & 1:
                        _, p = leb(data, p)
                elif what == 3:
                    p += 2
                elif what == 4:
                    p += 1
                    _, p = leb(data, p)
        elif kind == 10:
            count, p = leb(data, body)
            for _ in range(count):
                n, q = leb(data, p)
                bodies.append(q + n - p)
                p = q + n
        sections.append((name, end - start))
        pos = end
    functions = [(names.get(imported + i, "function %d" % (imported + i)), size)
                 for i, size in enumerate(bodies)]
    return len(data), sections, functions


def object_symbols(folder):
    """Defined function symbol (demangled) -> the object that defines it."""
    owners = {}
    paths = sorted(glob.glob(os.path.join(folder, "*.a")) +
                   glob.glob(os.path.join(folder, "CMakeFiles", "**", "*.o"), recursive=True))
    for path in paths:
        out = subprocess.run(["llvm-nm", "--defined-only", "-C", path], capture_output=True,
                             text=True).stdout
        member = os.path.basename(path)
        for line in out.splitlines():
            if line.endswith(":"):
                member = line[:-1]
                continue
            parts = line.split(" ", 2)
            if len(parts) == 3 and parts[1] in "TtWw":
                owners.setdefault(parts[2], member)
    return owners


def group_of(name):
    if name.startswith(("std::", "__cxx", "__cxa", "operator new", "operator delete", "__gxx",
                        "__dynamic_cast", "typeinfo", "vtable", "__cxxabiv1")):
        return "(C++ runtime)"
    if re.match(r"^(dl|malloc|free|realloc|calloc|memalign|posix_memalign|sbrk|emscripten_builtin)", name):
        return "(allocator)"
    if name.startswith("stbtt"):
        return "(stb_truetype)"
    if "::" not in name and "(" not in name:
        return "(libc and runtime glue)"
    return "(other)"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("module")
    parser.add_argument("--objects")
    parser.add_argument("--top", type=int, default=40)
    args = parser.parse_args()
    total, sections, functions = read_module(args.module)
    kib = lambda n: "%8.1f KiB" % (n / 1024)
    print("%s: %s in all" % (args.module, kib(total)))
    print("\nby section:")
    for name, size in sorted(sections, key=lambda s: -s[1]):
        print("  %s  %s" % (kib(size), name))
    code = sum(size for _, size in functions)
    print("\nby function (largest %d of %d, %s of code):" % (args.top, len(functions), kib(code).strip()))
    for name, size in sorted(functions, key=lambda f: -f[1])[:args.top]:
        print("  %s  %s" % (kib(size), name[:150]))
    if args.objects:
        owners = object_symbols(args.objects)
        files = collections.Counter()
        for name, size in functions:
            # The name section's names are demangled with their parameters; nm's too.
            files[owners.get(name) or group_of(name)] += size
        print("\nby source file (object), code only:")
        for owner, size in files.most_common(args.top):
            print("  %s  %s" % (kib(size), owner))


if __name__ == "__main__":
    main()
