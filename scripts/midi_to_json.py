#!/usr/bin/env python3
"""Converts a standard MIDI file into MIDI-JSON, the layout MIDI-to-JSON converters write: a header
(PPQ, bpm, time signature, name), the song's start time and duration in seconds, and per MIDI track
its start time, duration, length (the note count), notes (name, midi, time, velocity 0..1,
duration), control changes, id, name, channel, instrument and percussion flag. Times follow the
file's tempo map.

    python3 scripts/midi_to_json.py IN.mid OUT.json
"""
import json
import struct
import sys

NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]


def read_var_len(data, pos):
    value = 0
    while True:
        byte = data[pos]
        pos += 1
        value = (value << 7) | (byte & 0x7F)
        if not byte & 0x80:
            return value, pos


def chunks(data):
    pos = 0
    while pos + 8 <= len(data):
        kind = data[pos:pos + 4]
        length = struct.unpack(">I", data[pos + 4:pos + 8])[0]
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 8 + length


def read_events(track):
    """(absolute tick, status, data bytes) for every event; meta events have status 0xFF and data
    (kind, payload)."""
    pos, tick, status = 0, 0, None
    while pos < len(track):
        delta, pos = read_var_len(track, pos)
        tick += delta
        byte = track[pos]
        if byte == 0xFF:
            kind = track[pos + 1]
            length, pos = read_var_len(track, pos + 2)
            yield tick, 0xFF, (kind, track[pos:pos + length])
            pos += length
            continue
        if byte in (0xF0, 0xF7):
            length, pos = read_var_len(track, pos + 1)
            pos += length
            continue
        if byte & 0x80:
            status = byte
            pos += 1
        size = 1 if status & 0xF0 in (0xC0, 0xD0) else 2
        yield tick, status, track[pos:pos + size]
        pos += size


def main(source, target):
    data = open(source, "rb").read()
    parts = list(chunks(data))
    if not parts or parts[0][0] != b"MThd":
        sys.exit(f"{source}: not a standard MIDI file")
    _, _, ppq = struct.unpack(">HHH", parts[0][1][:6])
    tracks = [list(read_events(body)) for kind, body in parts[1:] if kind == b"MTrk"]

    tempos = sorted((tick, int.from_bytes(payload, "big"))
                    for events in tracks for tick, status, payload in events
                    if status == 0xFF and payload[0] == 0x51
                    for payload in [payload[1]])
    signature = [4, 4]
    song_name = ""
    for events in tracks[:1]:
        for _, status, payload in events:
            if status == 0xFF and payload[0] == 0x58:
                signature = [payload[1][0], 2 ** payload[1][1]]
            if status == 0xFF and payload[0] == 0x03:
                song_name = payload[1].decode("latin-1")

    def seconds(tick):
        time, last_tick, micros = 0.0, 0, 500000
        for change_tick, change in tempos:
            if change_tick >= tick:
                break
            time += (change_tick - last_tick) * micros / ppq / 1e6
            last_tick, micros = change_tick, change
        return time + (tick - last_tick) * micros / ppq / 1e6

    out_tracks = []
    for index, events in enumerate(tracks):
        name, channel, program = "", 0, 0
        open_notes, notes = {}, []
        for tick, status, payload in events:
            if status == 0xFF:
                if payload[0] == 0x03:
                    name = payload[1].decode("latin-1")
                continue
            kind, channel = status & 0xF0, status & 0x0F
            if kind == 0xC0:
                program = payload[0]
            elif kind == 0x90 and payload[1] > 0:
                open_notes.setdefault(payload[0], []).append((tick, payload[1]))
            elif kind in (0x80, 0x90) and open_notes.get(payload[0]):
                start, velocity = open_notes[payload[0]].pop(0)
                time = seconds(start)
                notes.append({"name": NAMES[payload[0] % 12] + str(payload[0] // 12 - 1),
                              "midi": payload[0], "time": time, "velocity": velocity / 127,
                              "duration": seconds(tick) - time})
        notes.sort(key=lambda n: n["time"])
        start = notes[0]["time"] if notes else 0
        end = max((n["time"] + n["duration"] for n in notes), default=0)
        percussion = channel == 9
        out_tracks.append({"startTime": start, "duration": end, "length": len(notes), "notes": notes,
                           "controlChanges": {}, "id": index, "name": name, "channelNumber": channel,
                           "instrumentNumber": -1 if percussion else program,
                           "instrument": "percussion" if percussion else "",
                           "instrumentFamily": "drums" if percussion else "",
                           "isPercussion": percussion})
    noted = [t for t in out_tracks if t["notes"]]
    document = {
        "header": {"PPQ": ppq, "bpm": round(60_000_000 / tempos[0][1]) if tempos else 120,
                   "timeSignature": signature, "name": song_name},
        "startTime": min((t["startTime"] for t in noted), default=0),
        "duration": max((t["duration"] for t in noted), default=0),
        "tracks": out_tracks,
    }
    with open(target, "w") as out:
        json.dump(document, out, indent=2)
        out.write("\n")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
