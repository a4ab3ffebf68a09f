#!/usr/bin/env python3
"""Writes a small standard MIDI file (format 1, 480 ticks per quarter) composed here byte by byte:
a conductor track (120 bpm, 4/4, then 100 bpm from bar 3), a drum track on channel 10 (kick 36,
snare 38, closed hat 42, open hat 46) and a bass track on channel 1 (notes 36 to 43), with running
status and a note ended by a note-on of velocity 0, as sequencers write them.

    python3 scripts/make_test_midi.py OUT.mid
"""
import struct
import sys

PPQ = 480


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def track_chunk(events):
    """events: (absolute tick, bytes) in order; written with delta times and end of track."""
    data = b""
    last = 0
    for tick, payload in events:
        data += var_len(tick - last) + payload
        last = tick
    data += var_len(0) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + data


def meta(kind, payload):
    return bytes([0xFF, kind]) + var_len(len(payload)) + payload


def tempo(bpm):
    return meta(0x51, (60_000_000 // bpm).to_bytes(3, "big"))


def notes_track(name, channel, notes):
    """notes: (start tick, length in ticks, number, velocity). Uses running status for note-ons and
    ends every other note with a note-on of velocity 0 instead of a note-off."""
    events = [(0, meta(0x03, name.encode()))]
    raw = []
    for i, (start, length, number, velocity) in enumerate(notes):
        raw.append((start, 1, bytes([0x90 | channel, number, velocity])))
        if i % 2:
            raw.append((start + length, 0, bytes([0x90 | channel, number, 0])))
        else:
            raw.append((start + length, 0, bytes([0x80 | channel, number, 64])))
    raw.sort(key=lambda e: (e[0], e[1]))
    status = None
    for tick, _, message in raw:
        if message[0] == status:
            events.append((tick, message[1:]))  # running status
        else:
            events.append((tick, message))
            status = message[0]
    return track_chunk(events)


def main(path):
    q = PPQ
    conductor = track_chunk([
        (0, meta(0x03, b"Groove")),
        (0, tempo(120)),
        (0, meta(0x58, bytes([4, 2, 24, 8]))),
        (8 * q, tempo(100)),
    ])
    drums = []
    for beat in range(16):
        start = beat * q
        drums.append((start, q // 4, 36 if beat % 2 == 0 else 38, 110 if beat % 4 == 0 else 90))
        drums.append((start + q // 2, q // 8, 42 if beat % 4 != 3 else 46, 70))
    bass_line = [36, 36, 43, 41, 36, 38, 40, 43]
    bass = [(i * 2 * q, q + q // 2, n, 96) for i, n in enumerate(bass_line)]
    header = b"MThd" + struct.pack(">IHHH", 6, 1, 3, PPQ)
    with open(path, "wb") as out:
        out.write(header + conductor + notes_track("Drums", 9, drums) + notes_track("Bass", 0, bass))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
