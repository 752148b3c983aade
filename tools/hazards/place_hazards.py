#!/usr/bin/env python3
"""Places the hazard scheduler's spawn points and the arena boundary in the match scenes (and
the online scene's bonus and UFO spawners). The points sit just outside the visible field, on the left and right edges, so that
hazards drift across the middle between the players; comets cut diagonally across.
Run from the repository's root; it replaces the scenes' "Hazards" and "Boundary" objects.
"""
import json
import math
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "resources", "Scenes")


def up_rotation(dx, dy):
    # The rotation whose local up axis points along (dx, dy).
    return round(math.degrees(math.atan2(-dx, dy)), 2)


GOOD = ["Pickups/PierceShot", "Pickups/DoubleShot", "Pickups/ShieldRestore", "Pickups/Heal", "Pickups/Ammo",
        "Pickups/SniperMode", "Pickups/YellowCrystal", "Pickups/BrakeEfficiency"]
BAD = ["Pickups/ShieldOff", "Pickups/AsteroidAttack", "Pickups/SlowTime"]


def online_spawners(half_w):
    # The online scene's late game: pickups from both sides after two minutes (helpful ones
    # twice as likely), a UFO that hunts a planet just before the third.
    x = half_w + 0.55
    bonus = [{"name": "BonusSpawner%s" % side, "active": False, "position": [sx * x, sy],
              "rotation": up_rotation(-sx, -0.15 * sy),
              "components": [{"type": "CSpawner", "prefabs": GOOD + GOOD + BAD, "pause": 6,
                              "setNormalAsteroidSpeed": True}]}
             for side, sx, sy in (("L", -1, 0.7), ("R", 1, -0.7))]
    ufo = [{"name": "UfoSpawner", "active": False, "position": [-x, 0], "rotation": up_rotation(1, 0),
            "components": [{"type": "CSpawner", "prefabs": ["Hazards/UfoSmall"], "pause": 20,
                            "ufoAttackPlayer": True}]}]
    return bonus, ufo


def hazards(half_w, rows, comet_y, online=False):
    x = half_w + 0.55
    spawns, refs = [], []
    for side, sx in (("L", -1), ("R", 1)):
        for i, y in enumerate(rows):
            # Rows near the players lean back toward the middle.
            tilt = -0.22 * y / max(abs(r) for r in rows)
            name = "%s%d" % (side, i)
            spawns.append({"name": name, "position": [sx * x, y], "rotation": up_rotation(-sx, tilt)})
            refs.append({"ref": "Hazards/" + name})
    comets, crefs = [], []
    for name, sx, sy in (("CTL", -1, 1), ("CTR", 1, 1), ("CBL", -1, -1), ("CBR", 1, -1)):
        comets.append({"name": name, "position": [sx * x, sy * comet_y],
                       "rotation": up_rotation(-sx * 2 * x, -sy * 2 * comet_y)})
        crefs.append({"ref": "Hazards/" + name})
    bonus, ufo = online_spawners(half_w) if online else ([], [])
    manager = {
        "type": "AsteroidManager",
        "cometPrefabs": ["Comets/Comet1", "Comets/Comet2"],
        "asteroidSpawns": refs,
        "cometSpawns": crefs,
        "asteroidsActive": True,
        "cometsActive": True,
        "bonusSpawners": [{"ref": "Hazards/" + o["name"]} for o in bonus],
        "ufoSpawners": [{"ref": "Hazards/" + o["name"]} for o in ufo],
    }
    # Online the scheduler is a network object of the scene (the asteroid-attack call).
    components = ([{"type": "NetworkView", "sceneId": 3}] if online else []) + [manager]
    return {"name": "Hazards", "components": components, "children": spawns + comets + bonus + ufo}


def boundary(half_w, half_h):
    inner_x, inner_y = half_w + 1.5, half_h + 1.5
    walls = [("Left", [-inner_x - 1, 0], [2, 2 * inner_y + 4]), ("Right", [inner_x + 1, 0], [2, 2 * inner_y + 4]),
             ("Top", [0, inner_y + 1], [2 * inner_x + 4, 2]), ("Bottom", [0, -inner_y - 1], [2 * inner_x + 4, 2])]
    return {
        "name": "Boundary",
        "comment": "Removes what drifts out of the arena for good.",
        "children": [{"name": n, "position": p,
                      "components": [{"type": "BoxCollider2D", "size": s, "isTrigger": True}, {"type": "Shreder"}]}
                     for n, p, s in walls],
    }


def place(scene, half_w, half_h, rows, comet_y, online=False):
    path = os.path.join(ROOT, scene + ".json")
    d = json.load(open(path))
    objs = [o for o in d["objects"] if o.get("name") not in ("Hazards", "Boundary")]
    at = next(i for i, o in enumerate(objs) if o.get("name") == "GameManager")
    objs[at:at] = [hazards(half_w, rows, comet_y, online), boundary(half_w, half_h)]
    d["objects"] = objs
    open(path, "w").write(json.dumps(d, indent=1, ensure_ascii=False) + "\n")


place("Fight2Local", 4.5, 8, [-2.8, -1.4, 0, 1.4, 2.8], 3.4)
place("Fight2AI", 4.5, 8, [-2.8, -1.4, 0, 1.4, 2.8], 3.4)
place("Fight4Local", 5.06, 9, [-3.0, -1.5, 0, 1.5, 3.0], 3.6)
place("Fight", 4.5, 8, [-2.8, -1.4, 0, 1.4, 2.8], 3.4, online=True)
