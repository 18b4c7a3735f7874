#!/usr/bin/env python3
"""Who owns the plug-in's state, and who writes it.

Reads every source file of the plug-in's subsystems through clang's syntax
tree and prints three figures, each with its list:

  unread   globals with external linkage that no other plug-in file uses
           (they should be static in their file, or gone);
  foreign  globals written from a file outside the folder that defines them
           (the owner's functions should do it);
  mutual   pairs of plug-in folders whose files include each other's headers.

A write is an assignment, an increment, a non-const address or reference, or
an array handed on as a non-const pointer.  With --check the script exits 1
when any figure is above zero.

Usage: tools/owners.py [--check] [--verbose] [SOURCE_DIR]
"""

import glob
import json
import os
import re
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

FOLDERS = ["base", "shell", "catalogue", "osd", "media", "link"]


def folder_of(path):
    return path.split("/", 1)[0]


def clang_ast(root, rel):
    clang = shutil.which("clang++-14") or "clang++"
    cmd = [clang, "-std=c++17", "-fsyntax-only", "-D_FILE_OFFSET_BITS=64",
           "-I", root, "-I", os.path.join(root, "build", "generated"),
           "-Wno-everything", "-Xclang", "-ast-dump=json", os.path.join(root, rel)]
    out = subprocess.run(cmd, capture_output=True, check=True).stdout
    return json.loads(out)


WRAPPERS = {"ParenExpr", "ArraySubscriptExpr", "MemberExpr"}


def is_write(stack):
    """stack: the nodes from the DeclRefExpr's parent outwards, each a
    (node, child index) pair.  Decides whether the reference writes."""
    child_idx = None
    for node, idx in stack:
        kind = node.get("kind")
        if kind == "ArraySubscriptExpr":
            if idx != 0:  # used as the index: a read
                return False
            child_idx = idx
            continue
        if kind in ("ParenExpr", "MemberExpr"):
            continue
        if kind == "ImplicitCastExpr":
            ck = node.get("castKind")
            if ck == "LValueToRValue":
                return False
            if ck == "ArrayToPointerDecay":
                qt = node.get("type", {}).get("qualType", "")
                if qt.startswith("const "):
                    return False
                return decayed_write(stack[stack.index((node, idx)) + 1:])
            if ck == "NoOp":
                qt = node.get("type", {}).get("qualType", "")
                if "const" in qt:
                    return False
                continue
            return False
        if kind in ("BinaryOperator",):
            if node.get("opcode") == "=" and idx == 0:
                return True
            return False
        if kind == "CompoundAssignOperator":
            return idx == 0
        if kind == "UnaryOperator":
            op = node.get("opcode")
            if op in ("++", "--"):
                return True
            if op == "&":
                qt = node.get("type", {}).get("qualType", "")
                return not qt.startswith("const ")
            return False
        if kind == "CallExpr":
            # an lvalue handed to a call directly binds a non-const reference
            return idx != 0
        return False
    return False


def decayed_write(rest):
    """An array decayed to a non-const pointer: a write when the pointer goes
    to a call or into a variable, not when only read through."""
    for node, idx in rest:
        kind = node.get("kind")
        if kind == "ParenExpr":
            continue
        if kind == "ImplicitCastExpr":
            qt = node.get("type", {}).get("qualType", "")
            if "const" in qt.split("*")[0]:
                return False
            continue
        if kind == "CallExpr":
            return idx != 0
        if kind in ("VarDecl", "BinaryOperator", "ReturnStmt", "InitListExpr"):
            return kind != "BinaryOperator" or node.get("opcode") in ("=", "+", "-")
        if kind == "UnaryOperator" and node.get("opcode") == "*":
            return False
        if kind == "ArraySubscriptExpr":
            return False
        return False
    return False


class Where:
    """The file of each node.  clang's JSON names a location's file only when
    it differs from the location written before it, so the file is followed
    through every location in the order they are written."""

    def __init__(self):
        self.last = None

    def bare(self, loc):
        if loc and "file" in loc:
            self.last = loc["file"]
        return self.last

    def place(self, loc):
        if not loc:
            return self.last
        if "spellingLoc" in loc or "expansionLoc" in loc:
            self.bare(loc.get("spellingLoc"))
            return self.bare(loc.get("expansionLoc"))  # a macro's code is its user's
        return self.bare(loc)

    def node(self, node):
        here = self.place(node.get("loc"))
        rng = node.get("range")
        if rng:
            self.place(rng.get("begin"))
            self.place(rng.get("end"))
        return here


def scan(root, rel):
    ast = clang_ast(root, rel)
    main = os.path.join(root, rel)
    defined = []  # names defined here with external linkage
    names = {}    # decl id -> name of every top-level variable
    uses = []     # (name, write, file of the use relative to root)
    where = Where()

    def project(path):
        if not path:
            return None
        path = os.path.normpath(path if os.path.isabs(path) else os.path.join(root, path))
        if not path.startswith(root + os.sep):
            return None
        return os.path.relpath(path, root)

    def walk(node, stack, top):
        here = where.node(node)
        if top and node.get("kind") == "VarDecl":
            names[node["id"]] = node["name"]
            if here == main and is_definition(node):
                defined.append(node["name"])
        if node.get("kind") == "DeclRefExpr":
            ref = node.get("referencedDecl", {})
            if ref.get("kind") == "VarDecl" and ref.get("id") in names:
                uses.append((names[ref["id"]], is_write(list(reversed(stack))), project(here)))
        for i, child in enumerate(node.get("inner", []) or []):
            if isinstance(child, dict):
                stack.append((node, i))
                walk(child, stack, False)
                stack.pop()

    sys.setrecursionlimit(100000)
    for top in ast.get("inner", []):
        walk(top, [], True)
    return rel, defined, uses


def is_definition(decl):
    """A namespace-scope variable defined with external linkage."""
    storage = decl.get("storageClass")
    if storage == "static" or decl.get("constexpr"):
        return False
    if storage == "extern":
        return "init" in decl
    qt = decl.get("type", {}).get("qualType", "")
    return not (qt.startswith("const ") or " const" in qt.split("[")[0])


def includes(root, rel):
    out = set()
    with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as fh:
        for line in fh:
            m = re.match(r'\s*#\s*include\s+"([a-z]+)/', line)
            if m and m.group(1) in FOLDERS:
                out.add(m.group(1))
    return out


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    check = "--check" in sys.argv
    verbose = "--verbose" in sys.argv
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), ".."))
    srcs = sorted(os.path.relpath(p, root) for d in FOLDERS
                  for p in glob.glob(os.path.join(root, d, "*.cpp")))
    heads = sorted(os.path.relpath(p, root) for d in FOLDERS
                   for p in glob.glob(os.path.join(root, d, "*.h")))

    with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        results = list(pool.map(lambda r: scan(root, r), srcs))

    owner = {}
    for rel, defined, _ in results:
        for n in defined:
            owner[n] = rel
    users = {n: set() for n in owner}
    writes = {}
    for _, _, uses in results:
        for n, w, rel in uses:
            if n not in owner or rel is None or folder_of(rel) not in FOLDERS:
                continue
            if rel != owner[n]:
                users[n].add(rel)
            if w and folder_of(rel) != folder_of(owner[n]):
                writes.setdefault(n, set()).add(rel)

    unread = sorted(n for n in owner if not users[n])
    foreign = sorted(writes)

    edges = {}
    for rel in srcs + heads:
        for f in includes(root, rel):
            if f != folder_of(rel):
                edges.setdefault(folder_of(rel), set()).add(f)
    mutual = sorted({tuple(sorted((a, b))) for a in edges for b in edges[a]
                     if a in edges.get(b, set())})

    print(f"globals with external linkage: {len(owner)}")
    print(f"unread:  {len(unread)} globals no other plug-in file uses")
    if verbose or check:
        for n in unread:
            print(f"  {n} ({owner[n]})")
    print(f"foreign: {len(foreign)} globals written from another folder")
    if verbose or check:
        for n in foreign:
            print(f"  {n} ({owner[n]}) written in {', '.join(sorted(writes[n]))}")
    print(f"mutual:  {len(mutual)} pairs of folders including each other")
    for a, b in mutual:
        print(f"  {a} <-> {b}")
    if check and (unread or foreign or mutual):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
