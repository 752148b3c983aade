#!/usr/bin/env python3
"""What must hold in a region run, read from the nodes' logs, the peers' output, the probe's
lists and Redis (through the harness's notes).

  check.py consistent RUN LISTS   the lists a probe just took agree with the nodes' logs
  check.py final RUN              the whole run's invariants and figures

A run folder holds events.log ("EPOCH EVENT ARGS..." lines the harness wrote), nodes/NODE.N.log
(run N of a node), peers/NAME.{out,err,rc,role}. Exit code 0 when everything held."""
import datetime
import glob
import json
import os
import re
import sys

# A room is in the region from its creation (or its return) to its end (or its withdrawal:
# its node could no longer count on the name, and nobody finds or joins it since).
ROOM_EVENT = re.compile(r"^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) \w+ room '([^']*)' (created|ended|withdrawn|back)")
REDIRECT = re.compile(r"^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) \w+ client \d+ sent to node")
REFUSED = re.compile(r"could not create room '.*': the room directory does not answer")
SETTLE = 2.0  # seconds a room event may take to reach every node's list


def stamp(text):
    return datetime.datetime.strptime(text, "%Y-%m-%d %H:%M:%S.%f").timestamp()


def events(run):
    out = []
    try:
        for line in open(os.path.join(run, "events.log")):
            parts = line.split()
            if len(parts) >= 2:
                out.append((float(parts[0]), parts[1], parts[2:]))
    except FileNotFoundError:
        pass
    return out


def node_runs(run):
    """{node: [(run number, path)]} in run order."""
    runs = {}
    for path in glob.glob(os.path.join(run, "nodes", "*.log")):
        node, n, _ = os.path.basename(path).rsplit(".", 2)
        runs.setdefault(node, []).append((int(n), path))
    for v in runs.values():
        v.sort()
    return runs


def intervals(run, now=None):
    """Every room's life: (name, node, run, start, end or None while live). A run of a node
    ends at its kill or stop (events.log), and its rooms with it."""
    ends = {}
    for t, ev, args in events(run):
        if ev in ("kill", "stop") and args:
            ends.setdefault(args[0], []).append(t)
    out = []
    for node, runs in node_runs(run).items():
        stops = sorted(ends.get(node, []))
        for k, (n, path) in enumerate(runs):
            # The k-th stop of this node ends its k-th run.
            run_end = stops[k] if k < len(stops) else None
            live = {}
            for line in open(path, errors="replace"):
                m = ROOM_EVENT.match(line)
                if not m:
                    continue
                t, name, what = stamp(m.group(1)), m.group(2), m.group(3)
                if run_end is not None and t > run_end:
                    break
                if what in ("created", "back"):
                    live[name] = t
                elif name in live:
                    out.append((name, node, n, live.pop(name), t))
            for name, t in live.items():
                out.append((name, node, n, t, run_end))
    return out


def live_rooms(run, at):
    """Rooms live at time at: {name: start}."""
    live = {}
    for name, _node, _n, start, end in intervals(run):
        if start <= at and (end is None or end > at):
            live[name] = start
    return live


def consistent(run, lists_path):
    taken = os.path.getmtime(lists_path)
    lines = [json.loads(l) for l in open(lists_path) if l.strip()]
    problems = []
    down = [l["at"] for l in lines if not l.get("ok")]
    if down:
        problems.append(f"no answer from {', '.join(down)}")
    ivs = intervals(run)
    # Rooms live for a while must be listed; rooms listed must be live or just ended.
    must = {name for name, _, _, s, e in ivs if s <= taken - SETTLE and (e is None or e > taken)}
    may = {name for name, _, _, s, e in ivs if e is None or e > taken - SETTLE}
    recent = any(taken - SETTLE < s <= taken or (e is not None and taken - SETTLE < e <= taken)
                 for _, _, _, s, e in ivs)
    oks = [l for l in lines if l.get("ok")]
    for l in oks:
        listed = set(l["rooms"])
        if must - listed:
            problems.append(f"{l['node']} does not list {sorted(must - listed)}")
        if listed - may - must:
            problems.append(f"{l['node']} lists stale rooms {sorted(listed - may - must)}")
    # Redis holds the claim of every room that has been live a while, under its node.
    if os.path.exists(lists_path + ".claims"):
        claims = dict(l.split(" ", 1) for l in open(lists_path + ".claims").read().splitlines() if " " in l)
        for name, node, _, s, e in ivs:
            if s <= taken - SETTLE and (e is None or e > taken) and claims.get(name) != node:
                problems.append(f"room '{name}' of {node} is claimed in Redis by {claims.get(name)}")
    if oks and not recent:
        live = {name for name, _, _, s, e in ivs if s <= taken and (e is None or e > taken)}
        players = sum(l["own"]["players"] for l in oks)
        in_rooms = sum(l["own"]["inRooms"] for l in oks)
        for l in oks:
            if l["roomCount"] != len(live):
                problems.append(f"{l['node']} counts {l['roomCount']} rooms, the region has {len(live)}")
            # The probe is a player on every node; the other nodes' counts of it may not have
            # reached this node yet.
            if not players - (len(oks) - 1) <= l["online"] + l["inRooms"] <= players or l["inRooms"] != in_rooms:
                problems.append(f"{l['node']} counts {l['online']}+{l['inRooms']} players, "
                                f"the nodes hold {players - in_rooms}+{in_rooms}")
    for p in problems:
        print(f"  {p}")
    return 0 if not problems else 1


def peers(run):
    out = {}
    for path in glob.glob(os.path.join(run, "peers", "*.role")):
        name = os.path.basename(path)[:-5]
        base = os.path.join(run, "peers", name)
        read = lambda ext: open(base + ext, errors="replace").read() if os.path.exists(base + ext) else ""
        rc = read(".rc").strip()
        out[name] = {
            "role": read(".role").strip(),
            "rc": int(rc) if rc else None,
            "results": [json.loads(l.split(" ", 1)[1]) for l in read(".out").splitlines()
                        if l.startswith("match-result ")],
            "started": read(".err").count('2 of 2 players in "Fight"'),
            "lost": len(re.findall(r"online match: .*; back to the menu", read(".err"))),
            "refused": len(re.findall(r"the room cannot be (created|joined)", read(".err"))),
        }
    return out


def final(run):
    problems, figures = [], {}
    # Never two live rooms of one name.
    ivs = sorted(intervals(run), key=lambda x: x[3])
    by_name = {}
    for iv in ivs:
        by_name.setdefault(iv[0], []).append(iv)
    for name, lives in by_name.items():
        for a in range(len(lives)):
            for b in range(a + 1, len(lives)):
                x, y = lives[a], lives[b]
                x_end = x[4] if x[4] is not None else float("inf")
                if y[3] < x_end:
                    problems.append(f"two live rooms named '{name}': on {x[1]} (run {x[2]}) and {y[1]} (run {y[2]})")
    # Matches: the same winner on both peers, or no result on both; crystals once.
    ps = peers(run)
    rooms = {}
    for name, p in ps.items():
        for r in p["results"]:
            rooms.setdefault(r["room"], []).append((name, r))
        if p["role"] != "bot":
            if p["rc"] is None or p["rc"] == 124 or p["rc"] == 137:
                problems.append(f"peer {name} did not end by itself (exit {p['rc']})")
            if len(p["results"]) > 1:
                problems.append(f"peer {name} has {len(p['results'])} results for one match")
        per_room = {}
        for r in p["results"]:
            per_room[r["room"]] = per_room.get(r["room"], 0) + 1
        for room, n in per_room.items():
            if n > 1:
                problems.append(f"peer {name} was paid {n} times for room {room}")
    played, one_sided = 0, 0
    for room, results in rooms.items():
        winners = {r["winner"] for _, r in results}
        mes = [r["me"] for _, r in results]
        if len(results) == 2:
            played += 1
            if len(winners) != 1:
                problems.append(f"room {room}: the peers disagree on the winner: {[(n, r['winner']) for n, r in results]}")
            if len(set(mes)) != 2:
                problems.append(f"room {room}: both results are of player {mes[0]}")
        elif len(results) == 1:
            # The master's result goes through the room service, which keeps it for a peer
            # cut off at that moment: one peer with a result and the other without is a fault.
            one_sided += 1
            problems.append(f"room {room}: only {results[0][0]} has a result")
        else:
            problems.append(f"room {room}: {len(results)} results")
        for n, r in results:
            want = 25 if r["me"] == r["winner"] else 1
            if r["crystals"] != want:
                problems.append(f"peer {n}: {r['crystals']} crystals, not {want}")
    figures["matches played"] = played
    figures["matches with one result"] = one_sided
    figures["matches cut off"] = sum(p["lost"] for p in ps.values())
    figures["peers"] = len(ps)
    figures["peers refused a room"] = sum(1 for p in ps.values() if p["refused"])
    redirects = refused = 0
    for node, runs in node_runs(run).items():
        for _, path in runs:
            text = open(path, errors="replace").read()
            redirects += len(re.findall(r"client \d+ sent to node", text))
            refused += len(REFUSED.findall(text))
    figures["redirects"] = redirects
    figures["refused creates"] = refused
    for t, ev, args in events(run):
        if ev == "recovered":
            figures[f"recovered after {args[0]} (s)"] = float(args[1])
        if ev == "rtt":
            figures[f"round trip from {args[0]} (ms, before and with the delay)"] = f"{args[1]} / {args[2]}"
        if ev == "unrecovered":
            problems.append(f"not recovered within {args[1]} s after {args[0]}")
    for k, v in figures.items():
        print(f"  {k}: {v}")
    for p in problems:
        print(f"  FAULT {p}")
    with open(os.path.join(run, "figures.json"), "w") as f:
        json.dump(figures, f, indent=1)
    return 0 if not problems else 1


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "consistent":
        sys.exit(consistent(sys.argv[2], sys.argv[3]))
    if len(sys.argv) == 3 and sys.argv[1] == "final":
        sys.exit(final(sys.argv[2]))
    print(__doc__)
    sys.exit(2)
