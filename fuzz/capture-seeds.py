#!/usr/bin/env python3
"""Captures realistic seeds for the frame fuzz targets from the stand-in server.

Starts build/server/quorvel-server on a free port with fresh demo data, signs in,
asks for every answer the server gives, lets its simulator push events for a
moment, and writes each answer frame as a seed:

    fuzz/corpus/frames/srv_<uid>     byte 0 = 0 (one read), then the frame
    fuzz/corpus/receive/srv_<uid>    byte 0 = 0, byte 1 = 0 (no large frames), then the frame
    fuzz/corpus/records/srv_<uid>_<n> byte 0 = the record kind (fuzz_records.cpp), then one
                                      element of the answer (its first three)

Run from the project folder after a build:  python3 fuzz/capture-seeds.py [BUILD_DIR]
Seeds are capped at 60 KiB (the fuzzers' input limit); a longer answer is cut to
its first elements so that it stays one whole frame.
"""
import json
import os
import socket
import subprocess
import sys
import tempfile
import time

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
MAX_SEED = 60 * 1024
PASSWORD = "seed-capture-1"

# (UID, code, query) in the order the client asks them.
REQUESTS = [
    ("login", 80, {}),
    ("getlogstatus", 122, {}),
    ("getcustomclient", 4, {}),
    ("getschedulelist", 81, {}),
    ("check_for_update", 96, {"VERSION": "1.0.0.1"}),
    ("getdepartmentstream", 92, {}),
    ("job_position_list", 121, {}),
    ("workstation_list", 124, {"CMD": 0}),
    ("userlist", 224, {"FOR_GROUP": 0}),
    ("getsingleuser", 230, {"ID": 1}),
    ("getcardlist", 231, {"ID": 1}),
    ("check_user_exists", 39, {"ID_USER": 0, "MANDATORY_INFO": "x", "CARD": 1, "LICENSE_PLATE": "", "EXT_ID": 0}),
    ("controllerlist", 225, {"FOR_GROUP": 0}),
    ("getsinglecontroller", 9, {"ID": 1}),
    ("getpicture", 0, {"ID": 1}),
]


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def frames_of(buf):
    """Cuts whole top-level JSON arrays off the front of buf; returns (frames, rest)."""
    out, depth, in_str, esc, start = [], 0, False, False, None
    for i, c in enumerate(buf):
        ch = chr(c)
        if in_str:
            if esc:
                esc = False
            elif ch == "\\":
                esc = True
            elif ch == '"':
                in_str = False
            continue
        if ch == '"':
            in_str = True
        elif ch in "[{":
            if depth == 0 and ch == "[":
                start = i
            depth += 1
        elif ch in "]}":
            depth -= 1
            if depth == 0 and start is not None:
                out.append(buf[start:i + 1])
                start = None
    rest = buf[start:] if start is not None else b""
    return out, rest


class Client:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)
        self.buf = b""
        self.counter = 1
        self.session = ""

    def request(self, uid, code, query):
        req = [{"CMD": code or 2, "SESSION": self.session, "UID": uid, "QRY": json.dumps(query),
                "EXE": code, "HNDL": 7, "VER": "1.0.0.1", "MOD": 0, "ADMIN": 0,
                "COUNTER": self.counter, "BROADCAST": 1, "LANGUAGE": 0, "CLIENT": 1}]
        self.counter += 1
        self.sock.sendall(json.dumps(req, ensure_ascii=True, separators=(",", ":")).encode())

    def read_frames(self, seconds):
        got, end = [], time.time() + seconds
        self.sock.settimeout(0.2)
        while time.time() < end:
            try:
                data = self.sock.recv(1 << 20)
            except socket.timeout:
                continue
            if not data:
                break
            frames, self.buf = frames_of(self.buf + data)
            got += frames
        return got

    def ask(self, uid, code, query):
        self.request(uid, code, query)
        end = time.time() + 5
        while time.time() < end:
            for f in self.read_frames(0.3):
                head = json.loads(f)[0]
                if str(head.get("UID", "")).lower() == uid and "ACK" not in head:
                    return f
        return None


def cut(frame):
    """The frame itself, or its header and as many elements as fit in a seed."""
    if len(frame) + 2 <= MAX_SEED:
        return frame
    items = json.loads(frame)
    kept = [items[0]]
    for e in items[1:]:
        trial = json.dumps(kept + [e], ensure_ascii=False, separators=(",", ":")).encode()
        if len(trial) + 2 > MAX_SEED:
            break
        kept.append(e)
    return json.dumps(kept, ensure_ascii=False, separators=(",", ":")).encode()


# Record kinds of fuzz_records.cpp (their position in its list) by answer.
RECORD_KINDS = {"userlist": 0, "getsingleuser": 0, "login": 1, "getcardlist": 2,
                "controllerlist": 4, "getsinglecontroller": 4, "job_position_list": 16,
                "getschedulelist": 25, "workstation_list": 43}


def save_records(name, frame):
    kind = RECORD_KINDS.get(name)
    if kind is None:
        return 0
    items = json.loads(frame)[1:4]
    for n, item in enumerate(items):
        if not isinstance(item, dict):
            continue
        data = bytes([kind]) + json.dumps(item, ensure_ascii=False, separators=(",", ":")).encode()
        with open(os.path.join("fuzz", "corpus", "records", "srv_%s_%d" % (name, n)), "wb") as f:
            f.write(data[:MAX_SEED])
    return len(items)


def save(name, frame):
    for folder, prefix in (("frames", b"\x00"), ("receive", b"\x00\x00")):
        path = os.path.join("fuzz", "corpus", folder, "srv_" + name)
        with open(path, "wb") as f:
            f.write(prefix + frame)


def main():
    port = free_port()
    data = tempfile.mkdtemp()
    env = dict(os.environ, QUORVEL_ADMIN_PASSWORD=PASSWORD)
    server = subprocess.Popen([os.path.join(BUILD, "server", "quorvel-server"), "--data", data,
                               "--port", str(port), "--rate", "50/s", "--demo-users", "40"],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.1)
        c = Client(port)
        signin = c.ask("l0g1n", 252, {"USERNAME": "admin", "PASSWORD": PASSWORD})
        c.session = json.loads(signin)[1]["SESSION"]
        save("l0g1n", signin)
        written = 1
        for uid, code, query in REQUESTS:
            frame = c.ask(uid, code, query)
            if frame:
                save(uid, cut(frame))
                written += 1 + save_records(uid, frame)
        # Pushed events of every kind the simulator makes.
        kinds = {}
        for f in c.read_frames(3):
            items = json.loads(f)
            if str(items[0].get("UID")) == "uid_broadcast" and len(items) > 1:
                kinds.setdefault(items[1].get("SOURCE"), f)
        for source, f in kinds.items():
            save("push_source%s" % source, cut(f))
            written += 1
        print("capture-seeds: %d seeds written" % written)
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
