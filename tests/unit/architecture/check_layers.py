#!/usr/bin/env python3
"""Checks the include arrows between the parts of the client against the layering they promise:

- App and Runner share only channel/: neither includes the other's headers.
- App's core knows no feature, no shell and no start-up; the shell knows no feature.
- A feature includes another feature only through that feature's api/ folder; only start-up names them all.
- Runner's platform/ depends on nothing else in Runner.

Usage: check_layers.py SOURCE_ROOT. Prints every arrow that breaks a rule and exits 1 if there is one.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
APP_PARTS = ("core/", "shell/", "features/", "startup/", "l10n/")


def includes(path):
    return INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace"))


def sources(root, folder):
    base = root / folder
    return sorted(p for p in base.rglob("*") if p.suffix in (".h", ".cpp"))


def feature_of(relative):
    parts = relative.split("/")
    return parts[1] if len(parts) > 2 and parts[0] == "features" else None


def app_violations(root):
    app = root / "app"
    for path in sources(root, "app"):
        relative = path.relative_to(app).as_posix()
        feature = feature_of(relative)
        for target in includes(path):
            if target.startswith(("platform/", "vpn/", "runner/")) or "MainWindow" in target:
                yield f"app/{relative} includes Runner's {target}"
            elif relative.startswith("core/") and target.startswith(("features/", "shell/", "startup/")):
                yield f"app/{relative} (core) includes {target}"
            elif relative.startswith("shell/") and target.startswith(("features/", "startup/")):
                yield f"app/{relative} (shell) includes {target}"
            elif feature and target.startswith("startup/"):
                yield f"app/{relative} (feature {feature}) includes {target}"
            elif feature and target.startswith("features/"):
                other = feature_of(target)
                if other != feature and not target.startswith(f"features/{other}/api/"):
                    yield f"app/{relative} (feature {feature}) includes {target}, not an api/ header"


def runner_violations(root):
    runner = root / "runner"
    for path in sources(root, "runner"):
        relative = path.relative_to(runner).as_posix()
        for target in includes(path):
            if target.startswith(APP_PARTS):
                yield f"runner/{relative} includes App's {target}"
            elif relative.startswith("platform/"):
                inside = target.startswith(("platform/", "channel/")) or (path.parent / target).is_file()
                if not inside:
                    yield f"runner/{relative} (platform) includes {target}"


def main():
    root = pathlib.Path(sys.argv[1])
    violations = list(app_violations(root)) + list(runner_violations(root))
    for violation in violations:
        print(violation)
    return 1 if violations else 0


if __name__ == "__main__":
    sys.exit(main())
