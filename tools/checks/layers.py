#!/usr/bin/env python3
"""Checks that every include in src/ and tools/ goes down the layers.

The layers, bottom to top: support, platform, core, the interpreter (exec,
expr), the subsystems, image. A file may include its own layer and the ones
below it. The Qt plug-in (src/platform/qt) sees support and platform only.
The tools see the core's tables, the loader (image/program.h, with the
source map and error places it reports with), support and platform. Exits 1 and names each include that goes the other way.
"""
import pathlib
import re
import sys

LAYERS = {
    "support": 1,
    "platform": 2,
    "core": 3,
    "exec": 4, "expr": 4,
    "statements": 5, "builtins": 5, "console": 5, "objects": 5, "data": 5, "net": 5,
    "external": 5,
    "image": 6,
}
TOOLS_MAY_INCLUDE = ("support/", "platform/", "core/", "image/program.h", "image/source_map.h",
                     "image/error_places.h")
# System headers that only the platform layer includes: the engine speaks to
# the system through src/platform.
SYSTEM_ONLY_IN_PLATFORM = re.compile(
    r"^(unistd|fcntl|dirent|dlfcn|locale|langinfo|poll|termios|netdb|malloc|signal|spawn"
    r"|iconv|ffi)\.h$|^(sys|netinet|arpa)/")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)


def folder_of(path):
    parts = path.parts
    return parts[1] if len(parts) > 2 else ""


def main(root):
    root = pathlib.Path(root)
    problems = []
    for path in sorted(root.glob("src/**/*")) + sorted(root.glob("tools/**/*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        rel = path.relative_to(root)
        text = path.read_text(errors="replace")
        for match in INCLUDE.finditer(text):
            kind, target = match.groups()
            line = text.count("\n", 0, match.start()) + 1
            close = ">" if kind == "<" else '"'
            where = f"{rel}:{line}: #include {kind}{target}{close}"
            if kind == "<":
                if rel.parts[0] == "src" and folder_of(rel) not in ("platform", "support") and \
                        SYSTEM_ONLY_IN_PLATFORM.search(target):
                    problems.append(f"{where}: system interface outside src/platform")
                continue
            top = target.split("/")[0]
            if rel.parts[0] == "tools":
                if top in LAYERS and not target.startswith(TOOLS_MAY_INCLUDE):
                    problems.append(f"{where}: the tools use only the core's tables and the loader")
                continue
            own = folder_of(rel)
            if own not in LAYERS:
                problems.append(f"{rel}: a folder outside the layers ({own})")
                break
            if top not in LAYERS:
                continue  # a file beside this one
            if rel.parts[:3] == ("src", "platform", "qt") and top not in ("support", "platform"):
                problems.append(f"{where}: the plug-in sees only support and platform")
            elif LAYERS[top] > LAYERS[own]:
                problems.append(f"{where}: {own} (layer {LAYERS[own]}) includes {top} (layer {LAYERS[top]})")
    for problem in problems:
        print(problem)
    if problems:
        print(f"layers: {len(problems)} include(s) against the layer direction", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2]))
