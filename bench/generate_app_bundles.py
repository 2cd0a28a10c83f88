#!/usr/bin/env python3
"""Writes COUNT application bundles of FILES small files each into FOLDER (for the software benchmark).

    generate_app_bundles.py FOLDER [COUNT [FILES]]

Each bundle is FOLDER/AppN.app with Contents/Info.plist (identifier com.bench.appN) and its files spread
over Contents/Resources/dK folders of at most 200 files, 1 to 400 bytes each.
"""
import os
import sys

folder = sys.argv[1]
count = int(sys.argv[2]) if len(sys.argv) > 2 else 300
files = int(sys.argv[3]) if len(sys.argv) > 3 else 10000
INFO = """<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.bench.app{n}</string>
<key>CFBundleName</key><string>Bench App {n}</string>
<key>CFBundleShortVersionString</key><string>1.{n}</string>
</dict></plist>
"""
for n in range(count):
    app = os.path.join(folder, f"App{n}.app", "Contents")
    os.makedirs(os.path.join(app, "MacOS"), exist_ok=True)
    with open(os.path.join(app, "Info.plist"), "w") as f:
        f.write(INFO.format(n=n))
    for k in range(files):
        d = os.path.join(app, "Resources", f"d{k // 200}")
        if k % 200 == 0:
            os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, f"f{k}"), "wb") as f:
            f.write(b"x" * (1 + (n * 7919 + k * 104729) % 400))
print(f"{count} bundles of {files} files in {folder}")
