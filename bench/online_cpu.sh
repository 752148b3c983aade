#!/usr/bin/env bash
# What an online match costs one peer against the same match played locally: CPU seconds
# (user + system) per game second, both paced in real time at 60 frames a second as a player
# runs them. The local match is "Fight2Local" with both planets played by the computer, for
# LOCAL_SECONDS of game time (the game connected to the room service as a windowed game is,
# which also paces the headless run); the online match is the same two computer players
# through spinshot-server on a free loopback port. Each figure is the whole process (start-up
# included; online also the lobby and the names shown at the start) over its game seconds.
# Also printed: the local match unpaced (headless, as fast as it goes), for reference.
# usage: bench/online_cpu.sh [BUILD_DIR] [LIVES] [SEEDS] [LOCAL_SECONDS]
#        (defaults: build 3 "1 2 3" 60)
set -euo pipefail
build=${1:-build}
lives=${2:-3}
seeds=${3:-1 2 3}
local_seconds=${4:-60}
exec python3 - "$build" "$lives" "$seeds" "$local_seconds" <<'PY'
import json, os, socket, subprocess, sys, tempfile, time

build, lives, seeds = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3].split()]
local_seconds = float(sys.argv[4])
game, srv = f"{build}/spinshot", f"{build}/spinshot-server"

def run(args, out):
    p = subprocess.Popen(args, stdout=out, stderr=subprocess.DEVNULL)
    return p

def cpu_of(p):
    _, status, ru = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    return ru.ru_utime + ru.ru_stime

def result(path):
    with open(path) as f:
        for line in f:
            if line.startswith("match-result "):
                return json.loads(line.split(" ", 1)[1])
    return None

def free_port():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port

local, online, unpaced = [], [], []
with tempfile.TemporaryDirectory() as tmp:
    for seed in seeds:
        out = f"{tmp}/local{seed}.out"
        with open(out, "w") as f:
            p = run([game, "--headless", "--scene", "Fight2Local", "--autoplay", "--exit-after-match",
                     "--seed", str(seed), "--data-dir", f"{tmp}/u{seed}"], f)
            cpu = cpu_of(p)
        r = result(out)
        unpaced.append(cpu / r["seconds"])
        print(f"local unpaced seed {seed}: {r['seconds']:7.1f} game s, {cpu:6.2f} CPU s, "
              f"{1000 * cpu / r['seconds']:6.2f} CPU ms per game s")

    port = free_port()
    server = subprocess.Popen([srv, "--port", str(port), "--log-level", "warn"], stderr=subprocess.DEVNULL)
    time.sleep(0.3)
    try:
        for seed in seeds:
            with open(os.devnull, "w") as f:
                p = run([game, "--headless", "--scene", "Fight2Local", "--autoplay", "--seed", str(seed),
                         "--max-seconds", str(local_seconds), "--server", f"127.0.0.1:{port}",
                         "--data-dir", f"{tmp}/l{seed}"], f)
                cpu = cpu_of(p)
            local.append(cpu / local_seconds)
            print(f"local  seed {seed}: {local_seconds:7.1f} game s, {cpu:6.2f} CPU s, "
                  f"{1000 * cpu / local_seconds:6.2f} CPU ms per game s")
        for seed in seeds:
            common = ["--headless", "--autoplay", "--lives", lives, "--exit-after-match",
                      "--server", f"127.0.0.1:{port}"]
            a_out, b_out = f"{tmp}/a{seed}.out", f"{tmp}/b{seed}.out"
            fa, fb = open(a_out, "w"), open(b_out, "w")
            a = run([game, "--host", "--seed", str(seed), "--data-dir", f"{tmp}/a{seed}"] + common, fa)
            code = None
            for _ in range(100):
                time.sleep(0.1)
                with open(a_out) as f:
                    for line in f:
                        if line.startswith("room-code "):
                            code = line.split()[1]
                if code:
                    break
            if not code:
                sys.exit("the host printed no room code")
            b = run([game, "--join", code, "--seed", str(seed + 100), "--data-dir", f"{tmp}/b{seed}"] + common, fb)
            ca, cb = cpu_of(a), cpu_of(b)
            fa.close()
            fb.close()
            ra, rb = result(a_out), result(b_out)
            if not ra or not rb:
                sys.exit(f"seed {seed}: a peer reported no match")
            for name, cpu, r in (("host", ca, ra), ("joiner", cb, rb)):
                online.append(cpu / r["seconds"])
                print(f"online seed {seed} {name:6}: {r['seconds']:7.1f} game s, {cpu:6.2f} CPU s, "
                      f"{1000 * cpu / r['seconds']:6.2f} CPU ms per game s")
    finally:
        server.terminate()
        server.wait()

print(f"local unpaced mean: {1000 * sum(unpaced) / len(unpaced):6.2f} CPU ms per game s")
lo = sum(local) / len(local)
on = sum(online) / len(online)
print(f"local  mean: {1000 * lo:6.2f} CPU ms per game s")
print(f"online mean: {1000 * on:6.2f} CPU ms per game s per peer")
print(f"online / local: {on / lo:.2f} (target at most 1.5)")
PY
