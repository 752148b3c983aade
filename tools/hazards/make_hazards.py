#!/usr/bin/env python3
"""Writes the arena hazards' pictures (resources/Shapes), particle effects and templates.

The pictures are shapes like the planets': a lit body with craters or panels, a soft
coloured glow around it so that it reads against the dark arena at phone size. Run from
the repository's root after changing a palette; the output is deterministic.
"""
import json
import math
import os
import random

ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "resources")


def write(rel, data, indent=1):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(json.dumps(data, indent=indent) + "\n")


def shape(name, layers, box=(1, 1)):
    # Shapes keep one layer per line like the hand-made ones.
    path = os.path.join(ROOT, "Shapes", name + ".json")
    with open(path, "w") as f:
        f.write('{\n  "name": "%s",\n  "box": [%s, %s],\n  "layers": [\n' % (name, box[0], box[1]))
        f.write(",\n".join("    " + json.dumps(l) for l in layers))
        f.write("\n  ]\n}\n")


def r4(v):
    return round(v, 4)


def rock_outline(seed, n, radius, jag):
    rnd = random.Random(seed)
    pts = []
    for i in range(n):
        a = 2 * math.pi * i / n + rnd.uniform(-0.18, 0.18) * 2 * math.pi / n
        r = radius * (1 - jag + rnd.uniform(0, 2 * jag))
        pts.append([r4(r * math.cos(a)), r4(r * math.sin(a))])
    return pts


def rock(name, seed, pal, big):
    n = 15 if big else 10
    pts = rock_outline(seed, n, 0.40, 0.12 if big else 0.16)
    poly = {"type": "polygon", "points": pts}
    clip = {"type": "polygon", "points": pts}
    layers = [
        dict(poly, feather=0.13, color=pal["glow"]),  # the coloured halo that makes it read
        dict(poly, feather=0.03, color=[0, 0, 0, 0.45]),
        dict(poly, color=pal["body"]),
        {"type": "clouds", "scale": 4, "threshold": 0.5, "softness": 0.12, "seed": seed + 1,
         "color": pal["dark"] + [0.6], "clip": clip},
        {"type": "craters", "count": 9 if big else 4, "seed": seed + 2, "minSize": 0.03, "maxSize": 0.1,
         "radius": 0.34, "color": pal["dark"] + [0.9], "rimColor": pal["rim"] + [0.7], "clip": clip},
    ]
    if pal.get("veins"):
        layers.append({"type": "stripes", "angle": 35 + seed % 40, "width": 0.015, "gap": 0.11,
                       "color": pal["veins"], "clip": clip})
    layers += [
        {"type": "radialGradient", "center": [-0.15, 0.17], "radius": 0.7,
         "stops": [[0, [1, 1, 1, 0.28]], [0.35, [1, 1, 1, 0]], [0.7, [0, 0, 0, 0.25]], [1, [0, 0, 0, 0.6]]],
         "clip": clip},
        dict(poly, stroke=0.02, color=pal["dark"] + [1.0]),
    ]
    shape(name, layers)


ROCKS = {
    "basalt": {"body": [0.54, 0.47, 0.40, 1], "dark": [0.31, 0.26, 0.22], "rim": [0.78, 0.72, 0.64],
               "glow": [1.0, 0.62, 0.30, 0.5]},
    "ferrous": {"body": [0.62, 0.33, 0.22, 1], "dark": [0.33, 0.15, 0.10], "rim": [0.93, 0.62, 0.45],
                "glow": [1.0, 0.35, 0.18, 0.52], "veins": [1.0, 0.55, 0.2, 0.35]},
    "ice": {"body": [0.70, 0.84, 0.93, 1], "dark": [0.38, 0.52, 0.66], "rim": [0.95, 0.99, 1.0],
            "glow": [0.45, 0.85, 1.0, 0.55], "veins": [1, 1, 1, 0.35]},
    "emerald": {"body": [0.30, 0.62, 0.45, 1], "dark": [0.12, 0.32, 0.22], "rim": [0.65, 0.95, 0.75],
                "glow": [0.35, 1.0, 0.55, 0.52], "veins": [0.7, 1.0, 0.8, 0.3]},
}


def mine(name, body, core, glow, spikes):
    pts = []
    for i in range(spikes * 2):
        a = math.pi * i / spikes
        r = 0.47 if i % 2 == 0 else 0.27
        pts.append([r4(r * math.cos(a)), r4(r * math.sin(a))])
    poly = {"type": "polygon", "points": pts}
    shape(name, [
        {"type": "circle", "radius": 0.36, "feather": 0.14, "color": glow[:3] + [0.35]},
        dict(poly, feather=0.03, color=[0, 0, 0, 0.4]),
        dict(poly, color=body),
        dict(poly, stroke=0.015, color=[0.12, 0.13, 0.17, 1]),
        {"type": "circle", "radius": 0.29, "color": [0.16, 0.18, 0.22, 1]},
        {"type": "stripes", "angle": 45, "width": 0.05, "gap": 0.05, "color": glow[:3] + [0.85],
         "clip": {"type": "ring", "radius": 0.29, "innerRadius": 0.21}},
        {"type": "ring", "radius": 0.29, "innerRadius": 0.275, "color": [0.1, 0.11, 0.14, 1]},
        {"type": "ring", "radius": 0.21, "innerRadius": 0.195, "color": [0.1, 0.11, 0.14, 1]},
        {"type": "radialGradient", "center": [-0.1, 0.1], "radius": 0.42,
         "stops": [[0, [1, 1, 1, 0.3]], [0.5, [1, 1, 1, 0]], [1, [0, 0, 0, 0.5]]],
         "clip": {"type": "circle", "radius": 0.29}},
        {"type": "glow", "radius": 0.2, "color": core[:3] + [0.95], "falloff": 1.4},
        {"type": "circle", "radius": 0.075, "color": core},
        {"type": "circle", "center": [-0.025, 0.025], "radius": 0.028, "color": [1, 1, 1, 0.85]},
    ])


def ufo_small():
    # A lighter scout: magenta dome, two lights, a slimmer hull.
    hull = []
    for i in range(40):
        a = 2 * math.pi * i / 40
        hull.append([r4(0.46 * math.cos(a)), r4(-0.03 + 0.11 * math.sin(a))])
    clip = {"type": "polygon", "points": hull}
    shape("ufo_small", [
        {"type": "polygon", "points": hull, "feather": 0.1, "color": [1.0, 0.45, 0.9, 0.35]},
        {"type": "circle", "center": [0, 0.03], "radius": 0.18, "feather": 0.05, "color": [1.0, 0.55, 0.95, 0.35]},
        {"type": "circle", "center": [0, 0.03], "radius": 0.18, "color": [0.55, 0.18, 0.6, 0.9],
         "clip": {"type": "roundedRect", "center": [0, 0.15], "size": [1, 0.3]}},
        {"type": "radialGradient", "center": [-0.06, 0.12], "radius": 0.2,
         "stops": [[0, [1, 1, 1, 0.8]], [0.3, [1, 1, 1, 0.15]], [1, [1, 1, 1, 0.05]]],
         "clip": {"type": "circle", "center": [0, 0.03], "radius": 0.18}},
        {"type": "polygon", "points": hull, "color": [0.42, 0.45, 0.55, 1]},
        {"type": "linearGradient", "from": [0, 0.08], "to": [0, -0.14],
         "stops": [[0, [1, 1, 1, 0.6]], [0.45, [1, 1, 1, 0]], [1, [0, 0, 0, 0.55]]], "clip": clip},
        {"type": "polygon", "points": hull, "stroke": 0.015, "color": [0.2, 0.22, 0.3, 1]},
        {"type": "glow", "center": [-0.25, -0.04], "radius": 0.06, "color": [1.0, 0.85, 0.3, 0.9]},
        {"type": "circle", "center": [-0.25, -0.04], "radius": 0.02, "color": [1.0, 0.9, 0.4, 1]},
        {"type": "glow", "center": [0.25, -0.04], "radius": 0.06, "color": [1.0, 0.85, 0.3, 0.9]},
        {"type": "circle", "center": [0.25, -0.04], "radius": 0.02, "color": [1.0, 0.9, 0.4, 1]},
    ], box=(1.0, 0.5))


def light(name, colour):
    shape(name, [
        {"type": "glow", "radius": 0.5, "color": colour + [0.8], "falloff": 1.6},
        {"type": "circle", "radius": 0.16, "color": colour + [1]},
        {"type": "circle", "center": [-0.05, 0.05], "radius": 0.06, "color": [1, 1, 1, 0.9]},
    ])


def comet(name, head, tail):
    # Flies along its negative x axis: the head leads on the left, the tail trails right.
    tailpts = [[-0.62, 0.16], [0.95, 0.03], [0.95, -0.03], [-0.62, -0.16]]
    shape(name, [
        {"type": "polygon", "points": tailpts, "feather": 0.12, "color": tail + [0.35]},
        {"type": "linearGradient", "from": [-0.7, 0], "to": [0.95, 0],
         "stops": [[0, tail + [0.95]], [0.5, tail + [0.4]], [1, tail + [0]]],
         "clip": {"type": "polygon", "points": tailpts}},
        {"type": "glow", "center": [-0.68, 0], "radius": 0.3, "color": head + [0.9], "falloff": 1.5},
        {"type": "circle", "center": [-0.68, 0], "radius": 0.1, "color": head + [1]},
        {"type": "circle", "center": [-0.7, 0.02], "radius": 0.05, "color": [1, 1, 1, 1]},
    ], box=(2.0, 0.6))


def chip():
    shape("fx_rock_chip", [
        {"type": "polygon", "points": [[0.4, 0.05], [0.1, 0.4], [-0.35, 0.2], [-0.3, -0.3], [0.2, -0.38]],
         "color": [1, 1, 1, 1]},
        {"type": "polygon", "points": [[0.4, 0.05], [0.1, 0.4], [-0.35, 0.2], [-0.3, -0.3], [0.2, -0.38]],
         "stroke": 0.08, "color": [0.4, 0.4, 0.4, 1]},
    ])


# ---------------------------------------------------------------- templates

def sprite(name, size, order=5, color=None):
    c = {"type": "SpriteRenderer", "sprite": name, "size": size, "sortingOrder": order}
    if color:
        c["color"] = color
    return c


# Online the master client's copy moves; the other peer's copy follows its stream.
NET = {"type": "NetTransform"}


def sound(clip):
    # On the hazard itself: a played clip outlives its source, and one object less per rock.
    return {"type": "AudioSource", "clip": clip}


def asteroid_template(name, pic, big, mass, radius, size, debris, clip):
    write("Hazards/%s.json" % name, {
        "name": name,
        "layer": "hazards",
        "components": [
            {"type": "Rigidbody2D", "mass": mass, "angularDrag": 0.05},
            {"type": "CircleCollider2D", "radius": radius},
            sprite(pic, [size, size]),
            sound(clip),
            {"type": "BaseAsteroid", "isBig": big, "audioSource": {"ref": "."}, "breakEffect": debris},
            NET,
        ],
    })


def mine_template(name, pic, clip):
    write("Hazards/%s.json" % name, {
        "name": name,
        "layer": "hazards",
        "components": [
            {"type": "Rigidbody2D", "mass": 0.7, "angularDrag": 0.05},
            {"type": "CircleCollider2D", "radius": 0.27},
            sprite(pic, [0.72, 0.72]),
            sound(clip),
            {"type": "BaseAsteroid", "isMine1": True, "audioSource": {"ref": "."},
             "breakEffect": "Effects/MineFlash"},
            NET,
        ],
    })


def ufo_template(name, pic, width, radius, mass):
    write("Hazards/%s.json" % name, {
        "name": name,
        "layer": "hazards",
        "components": [
            {"type": "Rigidbody2D", "mass": mass, "freezeRotation": True},
            {"type": "CircleCollider2D", "radius": radius},
            sound("UfoBreak"),
            {"type": "BaseAsteroid", "isUfo": True, "audioSource": {"ref": "."},
             "ufoRedSign": {"ref": "Hull/RedLight"}, "ufoGreenSign": {"ref": "Hull/GreenLight"},
             "gunJoint": {"ref": "Gun"}, "gunPoint": {"ref": "Gun/Muzzle"}, "breakEffect": "Effects/UfoDebris",
             "upright": {"ref": "Hull"}},
            NET,
        ],
        "children": [
            # Hull and lights stay upright whichever way the saucer heads.
            {"name": "Hull", "components": [sprite(pic, [width, width / 2])], "children": [
                {"name": "RedLight", "active": False, "position": [0, width * 0.2],
                 "components": [sprite("ufo_light_red", [0.36, 0.36], 6)]},
                {"name": "GreenLight", "active": False, "position": [0, width * 0.2],
                 "components": [sprite("ufo_light_green", [0.36, 0.36], 6)]},
            ]},
            # The muzzle sits outside the hull so the UFO never shoots itself.
            {"name": "Gun", "children": [{"name": "Muzzle", "position": [0, radius + 0.2]}]},
        ],
    })


def comet_template(name, pic, speed, colour):
    write("Comets/%s.json" % name, {
        "name": name,
        "layer": "hazardShots",
        "components": [
            {"type": "Rigidbody2D", "bodyType": "Kinematic"},
            {"type": "CircleCollider2D", "radius": 0.12, "isTrigger": True, "offset": [-0.68, 0]},
            sprite(pic, [1.6, 0.48], 9),
            {"type": "AudioSource"},
            {"type": "Projectile", "speed": speed, "isComet": True, "hasNoOwner": True, "_color": colour,
             "_collider2D": {"ref": "."}, "_rigidbody": {"ref": "."}, "_spriteRenderer": {"ref": "."},
             "audioSource": {"ref": "."}},
            NET,
        ],
        "children": [{"name": "PierceEffect", "active": False}],
    })


def effect(name, parts, life):
    comps = [{"type": "ParticleEmitter", "effect": parts[0], "destroyWhenDone": False}]
    children = [{"name": "P%d" % i, "components": [{"type": "ParticleEmitter", "effect": p, "destroyWhenDone": False}]}
                for i, p in enumerate(parts[1:], 1)]
    node = {"name": name, "comment": "A break-up effect; the object that shows it removes it after %g s." % life,
            "components": comps}
    if children:
        node["children"] = children
    write("Effects/%s.json" % name, node)


def particles(name, **kw):
    write("Particles/%s.json" % name, dict({"name": name}, **kw))


def main():
    for i, (pal, seed) in enumerate([("basalt", 21), ("ferrous", 37), ("ice", 53)], 1):
        rock("asteroid_big_%d" % i, seed, ROCKS[pal], True)
    for i, (pal, seed) in enumerate([("basalt", 61), ("ferrous", 73), ("ice", 89), ("emerald", 97)], 1):
        rock("asteroid_small_%d" % i, seed, ROCKS[pal], False)
    mine("mine_red", [0.54, 0.58, 0.64, 1], [1.0, 0.19, 0.19, 1], [0.95, 0.76, 0.19, 1], 8)
    mine("mine_plasma", [0.36, 0.33, 0.52, 1], [0.45, 1.0, 1.0, 1], [0.75, 0.45, 1.0, 1], 6)
    ufo_small()
    light("ufo_light_red", [1.0, 0.18, 0.15])
    light("ufo_light_green", [0.25, 1.0, 0.35])
    comet("comet_blue", [0.75, 0.95, 1.0], [0.35, 0.75, 1.0])
    comet("comet_gold", [1.0, 0.95, 0.7], [1.0, 0.65, 0.2])
    chip()

    particles("RockDebris", comment="Chips of rock flying off a broken asteroid.", count=14,
              lifetime=[0.5, 1.1], speed=[1.0, 3.2], spin=[-400, 400], startColor=[0.75, 0.66, 0.55, 1],
              endColor=[0.45, 0.38, 0.3, 1], startScale=1.0, endScale=0.3, fade=True, drag=1.5,
              duration=1.2, shape="fx_rock_chip", size=0.16)
    particles("IceDebris", comment="Glittering shards of a broken ice asteroid.", count=16,
              lifetime=[0.5, 1.2], speed=[1.2, 3.5], spin=[-500, 500], startColor=[0.85, 0.97, 1, 1],
              endColor=[0.45, 0.8, 1, 1], startScale=1.0, endScale=0.2, fade=True, drag=1.5,
              duration=1.3, shape="fx_rock_chip", size=0.14)
    particles("MineShockwave", comment="The ring of a mine going off.", count=1, lifetime=[0.45, 0.45],
              speed=[0, 0], startColor=[1, 0.8, 0.4, 0.9], endColor=[1, 0.4, 0.1, 0], startScale=0.3,
              endScale=3.2, fade=True, duration=0.5, shape="fx_ring", size=1.0)
    particles("UfoScrap", comment="Hull plates of a downed UFO.", count=12, lifetime=[0.6, 1.3],
              speed=[1.0, 3.0], spin=[-600, 600], startColor=[0.75, 0.8, 0.9, 1], endColor=[0.4, 0.45, 0.55, 1],
              startScale=1.0, endScale=0.3, fade=True, drag=1.2, duration=1.4, shape="fx_rock_chip", size=0.13)
    effect("RockDebris", ["Particles/RockDebris"], 2)
    effect("IceDebris", ["Particles/IceDebris"], 2)
    effect("MineFlash", ["Particles/MineShockwave", "Particles/RockDebris"], 2)
    effect("UfoDebris", ["Particles/UfoScrap", "Particles/MineShockwave"], 2)

    asteroid_template("AsteroidBig1", "asteroid_big_1", True, 0.8, 0.44, 1.15, "Effects/RockDebris", "RockBreak")
    asteroid_template("AsteroidBig2", "asteroid_big_2", True, 0.9, 0.42, 1.1, "Effects/RockDebris", "RockBreak")
    asteroid_template("AsteroidBig3", "asteroid_big_3", True, 0.75, 0.46, 1.2, "Effects/IceDebris", "IceBreak")
    asteroid_template("AsteroidSmall1", "asteroid_small_1", False, 0.45, 0.2, 0.52, "Effects/RockDebris", "HitAsteroid")
    asteroid_template("AsteroidSmall2", "asteroid_small_2", False, 0.5, 0.19, 0.5, "Effects/RockDebris", "HitAsteroid")
    asteroid_template("AsteroidSmall3", "asteroid_small_3", False, 0.4, 0.21, 0.55, "Effects/IceDebris", "IceBreak")
    asteroid_template("AsteroidSmall4", "asteroid_small_4", False, 0.45, 0.18, 0.46, "Effects/RockDebris", "HitAsteroid")
    mine_template("Mine1", "mine_red", "MineBlast")
    mine_template("Mine2", "mine_plasma", "MineBlast")
    ufo_template("UfoBig", "ufo", 1.3, 0.34, 0.9)
    ufo_template("UfoSmall", "ufo_small", 0.95, 0.26, 0.6)
    comet_template("Comet1", "comet_blue", 170, [0.4, 0.8, 1, 1])
    comet_template("Comet2", "comet_gold", 210, [1, 0.7, 0.25, 1])


if __name__ == "__main__":
    main()
