#!/usr/bin/env python3
"""Generates a home folder holding every location the fifteen cleaning rules read, in both layouts (the
~/Library locations and their Linux twins: ~/.cache, ~/.config, ~/.local/share, ~/.local/state, ~/.var/app),
and a temporary folder.

Usage: generate_rules_home.py HOME TMPDIR

About 410,000 small files (1 to 4 KiB): application caches with network and graphics caches, logs, a code
folder of 50 git repositories with sources and build folders (some tracked, most not) beside other code
folders, Xcode's derived data, simulator caches and device support, package-manager caches, AI-tool
caches, a chat client's containers, web-view caches, browser profiles and editor extensions. Dates are set
so that the age-bound rules (logs, temporary files) find both old and recent entries. Deterministic.
"""
import json
import os
import random
import subprocess
import sys
import time

home, tmp = sys.argv[1], sys.argv[2]
rnd = random.Random(42)
block = bytes(rnd.getrandbits(8) for _ in range(4096))
now = time.time()
DAY = 86400
count = 0


def write(path, size=None):
    global count
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(block[: size if size is not None else rnd.randint(1024, 4096)])
    count += 1


def tree(root, files, per_folder=50, prefix="f"):
    """`files` files below `root`, `per_folder` to a folder, folders nested two levels."""
    for i in range(files):
        folder = os.path.join(root, f"d{i // per_folder // 10:02d}", f"s{i // per_folder % 10}")
        write(os.path.join(folder, f"{prefix}{i:05d}.bin"))


def age(path, days):
    t = now - days * DAY
    os.utime(path, (t, t), follow_symlinks=False)


def h(*parts):
    return os.path.join(home, *parts)


def git(repo, *args, check=True):
    return subprocess.run(["git", "-C", repo, *args], check=check, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)


# Application caches: whole folders, network caches inside them, graphics caches.
caches = h("Library", "Caches")
for a in range(500):
    app = os.path.join(caches, f"com.example.app{a:03d}")
    tree(os.path.join(app, "Cache"), 100)
    if a % 2 == 0:
        tree(os.path.join(app, "fsCachedData"), 20)
    if a % 3 == 0:
        write(os.path.join(app, "Cache.db"))
        tree(os.path.join(app, "HTTPStorages"), 10)
    if a % 5 == 0:
        tree(os.path.join(app, "GPUCache"), 10)
for name in ("com.apple.Metal", "NVIDIA GPU Cache", "ShaderCache"):
    tree(os.path.join(caches, name), 400)
for name, files in (("pnpm", 8000), ("Yarn", 8000), ("pip", 4000), ("Homebrew", 1000), ("go-build", 8000)):
    tree(os.path.join(caches, name), files, per_folder=100)

# Logs: old and recent files and folders.
logs = h("Library", "Logs")
for i in range(300):
    if i % 3 == 0:
        folder = os.path.join(logs, f"App{i:03d}")
        tree(folder, 30)
        age(folder, 10 if i % 2 else 60)
    else:
        path = os.path.join(logs, f"app{i:03d}.log")
        write(path)
        age(path, 5 if i % 2 else 45)

# The temporary folder: stale and fresh entries.
for i in range(300):
    entry = os.path.join(tmp, f"item{i:03d}")
    tree(entry, 30, per_folder=30)
    for dirpath, _, filenames in os.walk(entry):
        for f in filenames:
            age(os.path.join(dirpath, f), 2 if i % 4 == 0 else 20)

# Code: 50 git repositories with sources (tracked), a tracked "dist" in some, untracked build folders,
# dependency folders the walk skips; other projects outside any repository.
kinds = ["target", "build", ".next", "out", "cmake-build-debug"]
unpacked = []
for r in range(50):
    repo = h("code", f"repo{r:02d}")
    for i in range(300):
        write(os.path.join(repo, "src", f"mod{i % 6}", f"part{i % 3}", f"file{i:03d}.c"))
    tree(os.path.join(repo, kinds[r % len(kinds)]), 600, per_folder=60)
    tree(os.path.join(repo, "pkg", "lib", "__pycache__"), 40)
    tree(os.path.join(repo, "node_modules"), 100)
    if r % 5 == 0:
        tree(os.path.join(repo, "dist"), 60)
    subprocess.run(["git", "init", "-q", repo], check=True)
    git(repo, "add", "src", *(["dist"] if r % 5 == 0 else []))
    # No automatic gc after the commit: it runs detached and would hold the lock the gc below needs.
    git(repo, "-c", "user.name=bench", "-c", "user.email=bench@example.com", "-c", "gc.auto=0", "commit", "-q", "-m",
        "initial")
    # Packing makes the repositories look lived in; a repository left with loose objects serves as well.
    packed = git(repo, "gc", "-q", check=False)
    if packed.returncode != 0:
        unpacked.append(packed.stderr.strip().splitlines()[0][:200] if packed.stderr.strip() else "no message")
if unpacked:
    print("note: git gc failed in %d of the 50 repositories, whose objects stay loose (first: %s)" % (
        len(unpacked), unpacked[0]), file=sys.stderr)
for p in range(10):
    project = h("Documents", f"project{p}")
    tree(os.path.join(project, "sources"), 200)
    tree(os.path.join(project, "build"), 300)
for p in range(5):
    tree(h("projects", f"tool{p}", "a", "b", "c", "target"), 400)

# Xcode and the simulator.
developer = h("Library", "Developer")
for p in range(20):
    tree(os.path.join(developer, "Xcode", "DerivedData", f"App{p:02d}-abcdefgh"), 1000)
tree(os.path.join(developer, "CoreSimulator", "Caches"), 5000)
for platform, versions in (("iOS", 3), ("watchOS", 1), ("tvOS", 1)):
    for v in range(versions):
        tree(os.path.join(developer, "Xcode", f"{platform} DeviceSupport", f"17.{v} (21A{v})"), 2000)

# Package managers and toolchains.
tree(h(".npm", "_cacache"), 15000, per_folder=100)
tree(h("Library", "pnpm", "store"), 15000, per_folder=100)
tree(h("go", "pkg", "mod", "cache"), 8000, per_folder=100)
tree(h(".cargo", "registry", "cache"), 3000, per_folder=100)
tree(h(".gradle", "caches"), 8000, per_folder=100)

# AI tools.
tree(h(".cache", "claude-cli-nodejs"), 3000)
tree(h(".config", "Cursor", "IndexedDB"), 1000)
tree(h(".codex", "cache"), 1000)

# Editor extensions, with versions marked obsolete (".cursor/extensions" is also an AI-tool cache).
for editor in (".vscode", ".vscode-insiders", ".cursor"):
    ext = h(editor, "extensions")
    obsolete = {}
    for e in range(8):
        for version in ("1.0.0", "1.1.0"):
            name = f"publisher.extension{e}-{version}"
            tree(os.path.join(ext, name), 300)
            if version == "1.0.0":
                obsolete[name] = True
    os.makedirs(ext, exist_ok=True)
    with open(os.path.join(ext, ".obsolete"), "w") as out:
        json.dump(obsolete, out)

# The chat client's web-view caches, per signed-in user and origin.
support = h("Library", "Application Support")
for root in ("LarkShell", "Feishu"):
    for u in range(3):
        for o in range(40):
            tree(os.path.join(support, root, "aha", "users", f"user{u}", "CacheStorage", f"origin{o:02d}.example.com"), 20)

# Chat applications' containers.
for container, files in (("com.tencent.xinWeChat", 4000), ("com.tencent.qq", 2000)):
    for sub in ("Data/Library/Caches", "Data/Library/Application Support/WeDrive/Cache",
                "Data/Library/Application Support/xweb_plugins/webview_cache"):
        tree(os.path.join(h("Library", "Containers", container), sub), files)
    tree(os.path.join(h("Library", "Containers", container), "Data", "Documents"), 500)

# Browsers: profiles with caches, shared shader caches.
for vendor, files in (("Google/Chrome", 6000), ("Microsoft Edge", 4000), ("BraveSoftware/Brave-Browser", 3000),
                      ("Arc/Company", 2000)):
    base = os.path.join(support, vendor)
    for profile in ("Default", "Profile 1"):
        tree(os.path.join(base, profile, "Cache"), files // 2)
        tree(os.path.join(base, profile, "Code Cache"), files // 6)
        tree(os.path.join(base, profile, "GPUCache"), 50)
        tree(os.path.join(base, profile, "IndexedDB"), 200)
    tree(os.path.join(base, "GrShaderCache"), 100)

# The Linux layout: application caches in ~/.cache (with network and graphics caches inside some),
# package caches, Electron applications' caches in ~/.config, Flatpak applications' caches, logs among the
# applications' state, browser profiles and caches, a code folder spelled with a capital.
xdg_cache = h(".cache")
for a in range(300):
    app = os.path.join(xdg_cache, f"app{a:03d}")
    tree(os.path.join(app, "data"), 100)
    if a % 3 == 0:
        tree(os.path.join(app, "HTTPCache"), 20)
    if a % 5 == 0:
        tree(os.path.join(app, "GPUCache"), 10)
for name, files in (("pnpm", 6000), ("yarn", 6000), ("pip", 4000), ("Homebrew", 1000), ("go-build", 6000),
                    ("mozilla", 4000), ("thumbnails", 2000)):
    tree(os.path.join(xdg_cache, name), files, per_folder=100)
tree(h(".local", "share", "pnpm", "store"), 8000, per_folder=100)
for a in range(20):
    app = h(".config", f"Electron{a:02d}")
    for sub, files in (("Cache", 300), ("Code Cache", 100), ("GPUCache", 20), ("Local Storage", 50)):
        tree(os.path.join(app, sub), files)
for a in range(20):
    tree(h(".var", "app", f"org.example.App{a:02d}", "cache"), 200)
    tree(h(".var", "app", f"org.example.App{a:02d}", "data"), 50)
state = h(".local", "state")
for a in range(50):
    log = os.path.join(state, f"app{a:02d}", f"app{a:02d}.log")
    write(log)
    age(log, 45 if a % 2 else 5)
    write(os.path.join(state, f"app{a:02d}", "history"))
for vendor, files in (("google-chrome", 6000), ("microsoft-edge", 3000), ("BraveSoftware/Brave-Browser", 2000)):
    for profile in ("Default", "Profile 1"):
        tree(os.path.join(xdg_cache, vendor, profile, "Cache"), files // 2)
        tree(h(".config", vendor, profile, "Code Cache"), files // 6)
        tree(h(".config", vendor, profile, "GPUCache"), 50)
        tree(h(".config", vendor, profile, "IndexedDB"), 200)
for p in range(5):
    tree(h("Projects", f"site{p}", "build"), 400)

print(f"{count} files")
