#!/usr/bin/python3
"""Simulated Varnel Pro devices: one real FTP server per loopback address, all
of them in this one process (thousands of devices: see --devices-from).

Each device serves DIR/<address>/ as its FTP root, holding /RFA with Doc and
Images, at port 21 of its own loopback address (127.0.0.2, 127.0.0.3, ...).
Port 21 needs root or CAP_NET_BIND_SERVICE. Prints "ready" once every device
listens, then serves until it is stopped.

    /usr/bin/python3 tools/simdevices.py --root /tmp/devices \\
        127.0.0.2 "127.0.0.3,password=other,fault=no-images"

A device is ADDRESS followed by comma-separated options:
    user=NAME         login name (default admin)
    password=TEXT     password (default admin)
    fault=FAULT       may be given several times:
        no-rfa        the device has no /RFA
        no-images     the device has no /RFA/Images
        no-doc        the device has no /RFA/Doc
        refuse-login  every login is refused
        fail-once     the first login is refused, later ones succeed
        drop-upload   the connection is cut in the middle of every upload
        truncate      an upload is stored with only its first half
        flip-byte     an upload is stored with its middle byte changed, so
                      its size is right and its content is not
        silent        the device accepts connections and never answers
        read-only-doc /RFA/Doc refuses every deletion and upload ("550")
        oversend      a download's "150" reply gives the file's size, and
                      100 bytes more than that follow the file
    throttle=BYTES    the device's link moves at most BYTES per second, all
                      its transfers together
    confirm-delay=S   the device answers "226" S seconds after an upload's
                      data has arrived, as one that writes to flash first
    latency=MS        every reply and every active-mode data connection of
                      the device comes MS milliseconds late
    connections=N     the device takes at most N connections at once
                      (default 64); more are refused with "421"
    hash=COMMAND      the device lists COMMAND in FEAT and answers it with a
                      file's digest: HASH, XSHA256, XSHA1, XMD5 or XCRC (CRC-32).
                      HASH offers SHA-1 (selected), SHA-256, MD5 and CRC32,
                      and takes "OPTS HASH ALGORITHM" to select another
    replies=multiline the hash commands answer in two lines, "213-Computing
                      digest" and then the digest, as proftpd does
    listing=MODE      what a name listing (NLST) holds besides the names:
        dots          "." and ".." first, as pure-ftpd lists them
        lines         whole "ls -l" lines in place of the names
        hostile       also ".", "..", names with "/", "\\" or a control
                      character (CR among them), none of which is a file

With --devices-from FILE, the devices are also read from FILE, one DEVICE a
line, for lists too long for a command line.

With --log FILE, every command a device receives is appended to FILE as one
line: ADDRESS SESSION COMMAND [ARGUMENT], the argument of PASS left out.
"""

import argparse
import hashlib
import os
import resource
import socket
import sys
import threading
import time
import zlib

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import FilesystemError
from pyftpdlib.handlers import ActiveDTP, DTPHandler, FTPHandler
from pyftpdlib.ioloop import IOLoop
from pyftpdlib.servers import FTPServer

EMPTY_USER = "(empty user name)"
FAULTS = {"no-rfa", "no-images", "no-doc", "refuse-login", "fail-once", "drop-upload",
          "truncate", "flip-byte", "silent", "read-only-doc",
          "oversend"}
# A hash command and the digest it answers with: (algorithm, digest of bytes).
HASHES = {
    "HASH": ("SHA-1", lambda data: hashlib.sha1(data).hexdigest()),
    "XSHA256": ("SHA-256", lambda data: hashlib.sha256(data).hexdigest()),
    "XSHA1": ("SHA-1", lambda data: hashlib.sha1(data).hexdigest()),
    "XMD5": ("MD5", lambda data: hashlib.md5(data).hexdigest()),
    "XCRC": ("CRC32", lambda data: "%08X" % zlib.crc32(data)),
}
# What the HASH command offers, by the names OPTS HASH selects them with.
HASH_ALGORITHMS = {
    "SHA-1": lambda data: hashlib.sha1(data).hexdigest(),
    "SHA-256": lambda data: hashlib.sha256(data).hexdigest(),
    "MD5": lambda data: hashlib.md5(data).hexdigest(),
    "CRC32": lambda data: "%08x" % zlib.crc32(data),
}
LISTINGS = {"dots", "lines", "hostile"}
# Listed entries that are no file of the folder.
HOSTILE_NAMES = [".", "..", "../Addrbook.cpe", "a/../../b.pdf", "x\\y.pdf", "cr\r.pdf",
                 "tab\t.pdf", "old/"]


def parse_device(text):
    parts = text.split(",")
    device = {"address": parts[0], "user": "admin", "password": "admin", "faults": set(),
              "throttle": 0, "confirm-delay": 0.0, "latency": 0.0, "connections": 64,
              "hash": None, "replies": None, "listing": None}
    for option in parts[1:]:
        key, _, value = option.partition("=")
        if key == "fault":
            if value not in FAULTS:
                raise SystemExit("unknown fault: " + value)
            device["faults"].add(value)
        elif key in ("throttle", "connections"):
            device[key] = int(value)
        elif key == "confirm-delay":
            device[key] = float(value)
        elif key == "latency":
            device[key] = float(value) / 1000
        elif key in ("user", "password"):
            device[key] = value
        elif key == "hash":
            if value not in HASHES:
                raise SystemExit("unknown hash command: " + value)
            device[key] = value
        elif key == "replies":
            if value != "multiline":
                raise SystemExit("unknown replies: " + value)
            device[key] = value
        elif key == "listing":
            if value not in LISTINGS:
                raise SystemExit("unknown listing: " + value)
            device[key] = value
        else:
            raise SystemExit("unknown option: " + option)
    return device


def make_tree(root, device):
    home = os.path.join(root, device["address"])
    os.makedirs(home, exist_ok=True)
    faults = device["faults"]
    if "no-rfa" not in faults:
        os.makedirs(os.path.join(home, "RFA"), exist_ok=True)
        if "no-doc" not in faults:
            os.makedirs(os.path.join(home, "RFA", "Doc"), exist_ok=True)
        if "no-images" not in faults:
            os.makedirs(os.path.join(home, "RFA", "Images"), exist_ok=True)
    return home


class Link:
    """A device's network link: moves at most `rate` bytes per second."""

    def __init__(self, rate):
        self.rate = rate
        self.free_at = 0.0

    def chunk(self, size):
        """How much of `size` bytes to move at once: about 50 ms worth."""
        return max(1, min(size, self.rate // 20))

    def delay_after(self, size):
        """Seconds to wait after moving `size` bytes, to keep to the rate."""
        now = time.monotonic()
        self.free_at = max(self.free_at, now) + size / self.rate
        return self.free_at - now


class HandingOverActiveDTP(ActiveDTP):
    """pyftpdlib's active-mode connector keeps the number of the socket it
    hands to the data channel, and unregisters that number when it is shut
    down at the session's next PORT. By then the number may belong to another
    session's connection, which then never hears of its data again. Forget
    the number once the socket is handed over."""

    def handle_connect(self):
        super().handle_connect()
        self._fileno = None


class DeviceAuthorizer(DummyAuthorizer):
    def __init__(self, faults):
        super().__init__()
        self.faults = faults
        self.logins = 0

    def validate_authentication(self, username, password, handler):
        self.logins += 1
        if "refuse-login" in self.faults or ("fail-once" in self.faults and self.logins == 1):
            from pyftpdlib.authorizers import AuthenticationFailed
            raise AuthenticationFailed("login refused")
        super().validate_authentication(username, password, handler)


class CommandLog:
    """One line per command any device receives, for tests and benchmarks."""

    def __init__(self, path):
        self.file = open(path, "a", buffering=1) if path else None

    def write(self, address, session, command, argument):
        if self.file:
            self.file.write(" ".join(filter(None, (address, str(session), command, argument)))
                            + "\n")


def handler_for(device, home, log):
    faults = device["faults"]
    latency = device["latency"]
    confirm_delay = device["confirm-delay"]

    link = Link(device["throttle"]) if device["throttle"] else None
    hash_command = device["hash"]
    multiline = device["replies"] == "multiline"
    listing = device["listing"]

    class DataHandler(DTPHandler):
        """Data connections of one device share its link speed."""

        def use_sendfile(self):
            return link is None and super().use_sendfile()

        def recv(self, buffer_size):
            chunk = super().recv(link.chunk(buffer_size) if link else buffer_size)
            self._throttle(len(chunk))
            return chunk

        def send(self, data):
            sent = super().send(data[:link.chunk(len(data))] if link else data)
            self._throttle(sent)
            return sent

        def _throttle(self, size):
            delay = link.delay_after(size) if link else 0
            if delay > 0.005 and not self._closed:
                self.del_channel()
                self.ioloop.call_later(delay, self._wake, _errback=self.handle_error)

        def _wake(self):
            if not self._closed:
                self.add_channel(events=self.ioloop.READ if self.receive else self.ioloop.WRITE)

        def handle_read(self):
            super().handle_read()
            if "drop-upload" in faults and self.receive and self.tot_bytes_received > 0:
                self.cmd_channel.close()

        handle_read_event = handle_read

        def close(self):
            # The file is stored at once; its "226" comes confirm_delay later.
            reply = self._resp
            if (confirm_delay and not self._closed and self.receive and reply
                    and reply[0].startswith("226")):
                self._resp = None
                control = self.cmd_channel
                super().close()
                control.call_later(confirm_delay, control.respond, reply[0])
                return
            super().close()

    class DeviceHandler(FTPHandler):
        authorizer = DeviceAuthorizer(faults)
        auth_failed_timeout = 0.05
        dtp_handler = DataHandler
        active_dtp = HandingOverActiveDTP
        banner = "Varnel Pro simulated device ready."
        # Devices take an empty user name and password as they come.
        proto_cmds = dict(FTPHandler.proto_cmds,
                          USER=dict(FTPHandler.proto_cmds["USER"], arg=None),
                          PASS=dict(FTPHandler.proto_cmds["PASS"], arg=None))
        live = set()  # this device's open control connections
        sessions = 0
        _due = 0.0  # when the last delayed reply goes out

        def __init__(self, *args, **kwargs):
            super().__init__(*args, **kwargs)
            DeviceHandler.sessions += 1
            self.session = DeviceHandler.sessions
            DeviceHandler.live.add(self)

        def close(self):
            DeviceHandler.live.discard(self)
            super().close()

        def pre_process_command(self, line, cmd, arg):
            log.write(device["address"], self.session, cmd, "" if cmd == "PASS" else arg)
            super().pre_process_command(line, cmd, arg)

        def ftp_USER(self, line):
            # pyftpdlib keeps no empty user name: stand in a name of our own.
            super().ftp_USER(line or EMPTY_USER)

        def on_file_received(self, file):
            if "truncate" in faults:
                with open(file, "r+b") as f:
                    f.truncate(os.path.getsize(file) // 2)
            if "flip-byte" in faults and os.path.getsize(file) > 0:
                with open(file, "r+b") as f:
                    f.seek(os.path.getsize(file) // 2)
                    byte = f.read(1)
                    f.seek(-1, os.SEEK_CUR)
                    f.write(bytes([byte[0] ^ 0xFF]))

        hash_algorithm = "SHA-1"  # HASH's selection, for this session

        def ftp_RETR(self, file):
            if "oversend" not in faults:
                return super().ftp_RETR(file)
            try:
                with open(file, "rb") as f:
                    data = f.read()
            except OSError as error:
                self.respond("550 %s." % error.strerror)
                return
            self._claimed = len(data)
            self.push_dtp_data(data + b"\xff" * 100, cmd="RETR")

        def respond(self, resp, *args, **kwargs):
            claimed = getattr(self, "_claimed", None)
            if claimed is not None and resp[:4] in ("150 ", "125 "):
                self._claimed = None
                resp = "%s Opening BINARY mode data connection (%d bytes)." % (resp[:3], claimed)
            super().respond(resp, *args, **kwargs)

        def ftp_FEAT(self, line):
            if hash_command:
                extra = (";".join(name + ("*" if name == self.hash_algorithm else "")
                                  for name in HASH_ALGORITHMS)
                         if hash_command == "HASH" else "")
                self._extra_feats = [(hash_command + " " + extra).strip()]
            super().ftp_FEAT(line)

        def ftp_OPTS(self, line):
            command, _, argument = line.partition(" ")
            if hash_command != "HASH" or command.upper() != "HASH":
                super().ftp_OPTS(line)
            elif argument.upper() in HASH_ALGORITHMS:
                self.hash_algorithm = argument.upper()
                self.respond("200 " + self.hash_algorithm)
            else:
                self.respond("501 Unknown algorithm.")

        def answer_hash(self, path):
            try:
                with open(path, "rb") as f:
                    data = f.read()
            except OSError as error:
                self.respond("550 %s." % error.strerror)
                return
            if hash_command == "HASH":
                algorithm = self.hash_algorithm
                answer = "213 %s 0-%d %s %s" % (algorithm, max(len(data) - 1, 0),
                                                HASH_ALGORITHMS[algorithm](data),
                                                self.fs.fs2ftp(path))
            else:
                algorithm, digest = HASHES[hash_command]
                answer = "213 " + digest(data)
            if multiline:
                self.push("213-Computing %s digest\r\n" % algorithm)
            self.respond(answer)

        def ftp_NLST(self, path):
            if not listing or not self.fs.isdir(path):
                return super().ftp_NLST(path)
            try:
                names = sorted(self.run_as_current_user(self.fs.listdir, path))
            except (OSError, FilesystemError) as error:
                self.respond("550 %s." % error.strerror)
                return None
            if listing == "lines":
                data = b"".join(self.fs.format_list(path, names))
            else:
                extra = [".", ".."] if listing == "dots" else HOSTILE_NAMES
                data = "".join(name + "\r\n" for name in extra + names).encode("utf8")
            self.push_dtp_data(data, cmd="NLST")
            return path

        # Latency: replies, the closing after the last one, and active-mode
        # data connections go out late, in the order they were made.
        def _late(self, action, *args):
            now = time.monotonic()
            self._due = max(now + latency, self._due + 0.0001)
            self.call_later(self._due - now, action, *args)

        def push(self, data):
            if latency:
                self._late(FTPHandler.push, self, data)
            else:
                super().push(data)

        def close_when_done(self):
            if latency:
                self._late(FTPHandler.close_when_done, self)
            else:
                super().close_when_done()

        def _make_eport(self, ip, port):
            if latency:
                self._late(FTPHandler._make_eport, self, ip, port)
            else:
                super()._make_eport(ip, port)

    if hash_command:
        DeviceHandler.proto_cmds = dict(DeviceHandler.proto_cmds, **{hash_command: dict(
            perm="r", auth=True, arg=True, help="Syntax: %s <SP> file-name" % hash_command)})
        setattr(DeviceHandler, "ftp_" + hash_command, DeviceHandler.answer_hash)
    DeviceHandler.authorizer.add_user(device["user"] or EMPTY_USER, device["password"], home,
                                      perm="elradfmwMT")
    if "read-only-doc" in faults:
        DeviceHandler.authorizer.override_perm(device["user"] or EMPTY_USER,
                                               os.path.join(home, "RFA", "Doc"), "elr",
                                               recursive=True)
    return DeviceHandler


class DeviceServer(FTPServer):
    """Counts the connections of its own device only."""

    def __init__(self, address, handler, ioloop, limit):
        super().__init__(address, handler, ioloop=ioloop)
        self.limit = limit

    def _accept_new_cons(self):
        return len(self.handler.live) <= self.limit


def serve_silently(address, port):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((address, port))
    listener.listen(16)
    held = []

    def accept_forever():
        while True:
            connection, _ = listener.accept()
            held.append(connection)  # kept open, never answered

    threading.Thread(target=accept_forever, daemon=True).start()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", required=True, help="folder that holds every device's files")
    parser.add_argument("--port", type=int, default=21)
    parser.add_argument("--log", help="file that every received command is appended to")
    parser.add_argument("--devices-from", metavar="FILE", help="a file of devices, one a line")
    parser.add_argument("devices", nargs="*", metavar="DEVICE")
    args = parser.parse_args()
    if args.devices_from:
        with open(args.devices_from) as listed:
            args.devices += [line.strip() for line in listed if line.strip()]
    if not args.devices:
        parser.error("no devices")
    # Every device holds a listening socket, and each session one or two more.
    _, most = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (most, most))

    ioloop = IOLoop.instance()
    log = CommandLog(args.log)
    for text in args.devices:
        device = parse_device(text)
        home = make_tree(args.root, device)
        if "silent" in device["faults"]:
            serve_silently(device["address"], args.port)
            continue
        DeviceServer((device["address"], args.port), handler_for(device, home, log), ioloop,
                     device["connections"])
    print("ready", flush=True)
    try:
        ioloop.loop()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    import logging
    logging.basicConfig(level=logging.WARNING)
    sys.exit(main())
