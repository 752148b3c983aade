#!/usr/bin/env python3
"""Writes the two music loops, resources/Music/Menu.json and Battle.json, as synthesiser
recipes in the same format as the sound effects (resources/Sounds). Run it again after a change;
the game synthesises the loops at start-up."""
import json
import os

A4 = 440.0


def freq(note):
    """'A3', 'C#4', 'Eb5' -> Hz."""
    names = {'C': -9, 'D': -7, 'E': -5, 'F': -4, 'G': -2, 'A': 0, 'B': 2}
    n = names[note[0]]
    rest = note[1:]
    if rest[0] == '#':
        n += 1
        rest = rest[1:]
    elif rest[0] == 'b':
        n -= 1
        rest = rest[1:]
    octave = int(rest)
    return round(A4 * 2 ** ((n + 12 * (octave - 4)) / 12.0), 2)


def note(wave, start, length, name, gain, **extra):
    layer = {"wave": wave, "start": round(start, 4), "length": round(length, 4), "freq": freq(name), "gain": gain}
    layer.update(extra)
    return layer


def menu():
    # Slow and airy: pads with an arpeggio over Am - F - C - G, 80 beats a minute.
    beat = 60 / 80
    chords = [["A3", "C4", "E4"], ["F3", "A3", "C4"], ["C4", "E4", "G4"], ["G3", "B3", "D4"]]
    bass = ["A2", "F2", "C3", "G2"]
    layers = []
    t = 0.0
    for rep in range(2):
        for chord, b in zip(chords, bass):
            bar = 4 * beat
            for n in chord:
                layers.append(note("triangle", t, bar, n, 0.16, lowpass=1800,
                                   envelope={"attack": 0.6, "decay": 0.4, "sustain": 0.7, "release": 0.8}))
            layers.append(note("sine", t, bar, b, 0.35, envelope={"attack": 0.05, "sustain": 0.8, "release": 0.6}))
            arp = chord + [chord[1]]
            for i in range(8):
                n = arp[i % 4]
                up = n[:-1] + str(int(n[-1]) + 1)
                layers.append(note("sine", t + i * beat / 2, beat * 0.9, up, 0.12, pan=(-0.4 if i % 2 else 0.4),
                                   envelope={"attack": 0.01, "decay": 0.3, "sustain": 0.2, "release": 0.3}))
            t += bar
    return {"length": round(t, 4), "channels": 2, "peak": 0.5, "layers": layers,
            "echo": {"delay": beat * 0.75, "feedback": 0.35, "mix": 0.3, "spread": 0.03}}


def battle():
    # Driving: a pulsing bass and a square lead over Dm - Bb - F - C, 132 beats a minute.
    beat = 60 / 132
    chords = [["D4", "F4", "A4"], ["Bb3", "D4", "F4"], ["F3", "A3", "C4"], ["C4", "E4", "G4"]]
    bass = ["D2", "Bb1", "F2", "C2"]
    lead = [["A4", "F4", "D5", "A4"], ["F4", "D4", "Bb4", "F4"], ["C5", "A4", "F4", "A4"], ["G4", "E4", "C5", "E4"]]
    layers = []
    t = 0.0
    for rep in range(2):
        for chord, b, tune in zip(chords, bass, lead):
            for i in range(8):
                layers.append(note("saw", t + i * beat / 2, beat * 0.42, b, 0.3, lowpass=900,
                                   envelope={"attack": 0.005, "decay": 0.12, "sustain": 0.5, "release": 0.05}))
            for n in chord:
                layers.append(note("square", t, 4 * beat, n, 0.05, duty=0.3, lowpass=1500,
                                   envelope={"attack": 0.05, "decay": 0.3, "sustain": 0.6, "release": 0.2}))
            for i, n in enumerate(tune):
                layers.append(note("square", t + i * beat, beat * 0.8, n, 0.09, duty=0.25, lowpass=3200,
                                   pan=0.2, envelope={"attack": 0.01, "decay": 0.15, "sustain": 0.5, "release": 0.1}))
            for i in range(4):
                layers.append({"wave": "noise", "start": round(t + i * beat, 4), "length": 0.12, "gain": 0.18,
                               "lowpass": 180 if i % 2 == 0 else 6000, "seed": 7 + i,
                               "envelope": {"attack": 0.001, "decay": 0.11, "sustain": 0, "curve": 2}})
            t += 4 * beat
    return {"length": round(t, 4), "channels": 2, "peak": 0.5, "layers": layers,
            "echo": {"delay": beat / 2, "feedback": 0.2, "mix": 0.15, "spread": 0.02}}


if __name__ == "__main__":
    out = os.path.join(os.path.dirname(__file__), "..", "..", "resources", "Music")
    os.makedirs(out, exist_ok=True)
    for name, recipe in (("Menu", menu()), ("Battle", battle())):
        with open(os.path.join(out, name + ".json"), "w") as f:
            json.dump(recipe, f, indent=1)
            f.write("\n")
