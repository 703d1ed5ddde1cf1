#!/usr/bin/env python3
"""The simulated installation of the soak runs: COUNT sensors (default 1000), F0000
upwards, of every kind and level, in the simulator's --installation format.
    python3 scripts/installation.py FILE [COUNT]
The soak program's SOAK_DEVICES=COUNT gives the tool the same devices with their
histories before it connects."""
import sys

kinds = ["PIR", "DUAL", "DWS", "SHOCK", "PANIC", "SMOKE", "UNIVERSAL"]
count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
with open(sys.argv[1], "w") as f:
    for i in range(count):
        l2 = 0 if i % 4 == 0 else -50 - (i * 7) % 40
        f.write(f"{0xF0000 + i:05X} {kinds[i % len(kinds)]} {-45 - (i * 3) % 45} {l2}\n")
