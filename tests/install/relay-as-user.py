#!/usr/bin/python3
"""The installed ping relay as an unprivileged user meets it.

relay-as-user.py RELAY FOLDER: asks the relay for echo requests to 127.0.0.1
under many identifiers at once, as a caller hunting for others' replies would,
and checks that exactly the replies to its own requests come back, under its
own identifiers, and that the requests leave at ping's pace for a user. Then,
with nothing in flight, it writes FOLDER/idle and checks that nothing comes
until FOLDER/swept is there.

relay-as-user.py --foreign: meanwhile, as root in the same network namespace,
sends echo replies from 127.0.0.1 under every identifier once, as other
programs' pings would get them.
"""
import os
import select
import socket
import struct
import subprocess
import sys
import time

LOOPBACK = "127.0.0.1"
INTERVAL, BURST = 0.002, 16  # the relay's pace for a caller
REQUESTS = 200


def checksum(data):
    data += b"\0" * (len(data) % 2)
    total = sum(struct.unpack("!%dH" % (len(data) // 2), data))
    total = (total >> 16) + (total & 0xFFFF)
    total += total >> 16
    return ~total & 0xFFFF


def echo(kind, identifier, sequence, payload):
    header = struct.pack("!BBHHH", kind, 0, 0, identifier, sequence)
    return struct.pack("!BBHHH", kind, 0, checksum(header + payload), identifier,
                       sequence) + payload


def foreign():
    sender = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_ICMP)
    for identifier in range(65536):
        sender.sendto(echo(0, identifier, (identifier * 331) % 65536, b"foreign"), (LOOPBACK, 0))
        if identifier % 256 == 0:
            time.sleep(0.005)  # no more than the relay's socket holds


def fail(why):
    print("FAILED: the ping relay " + why, file=sys.stderr)
    sys.exit(1)


def caller(relay, folder):
    mine, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    if subprocess.run([relay], stdin=theirs).returncode != 0:
        fail("did not start")
    theirs.close()
    asked = {((sequence * 331) % 65536, sequence) for sequence in range(REQUESTS)}
    start = time.monotonic()
    for identifier, sequence in sorted(asked, key=lambda pair: pair[1]):
        mine.send(socket.inet_aton(LOOPBACK) + echo(8, identifier, sequence, b"mine"))
    received, last = [], start
    deadline = start + 10
    # Everything that comes within a while after the last reply counts.
    while time.monotonic() < deadline and select.select([mine], [], [], 0.5)[0]:
        message = mine.recv(70000)
        last = time.monotonic()
        packet = message[4:]
        icmp = packet[(packet[0] & 0x0F) * 4:]
        _, _, _, identifier, sequence = struct.unpack("!BBHHH", icmp[:8])
        received.append((socket.inet_ntoa(message[:4]), identifier, sequence, icmp[8:]))
    got = {(identifier, sequence) for _, identifier, sequence, _ in received}
    strangers = [reply for reply in received if reply[0] != LOOPBACK or reply[3] != b"mine"]
    if strangers or got != asked or len(received) != REQUESTS:
        fail("passed %d replies for %d requests, %d of them not to this caller's: %s" %
             (len(received), REQUESTS, len(strangers), strangers[:3]))
    least = (REQUESTS - BURST - 1) * INTERVAL
    if last - start < least:
        fail("sent %d requests in %.3f s, faster than ping would" % (REQUESTS, last - start))
    with open(os.path.join(folder, "idle"), "w"):
        pass
    swept = os.path.join(folder, "swept")
    for _ in range(600):
        done = os.path.exists(swept)
        if select.select([mine], [], [], 0.5 if done else 0.1)[0]:
            fail("passed a reply to an identifier it had not sent")
        if done:
            break
    else:
        fail("test: the foreign replies did not come")
    print("the relay passed back exactly the %d replies to this caller's requests, in %.3f s, "
          "and none of 65536 foreign ones" % (REQUESTS, last - start))


if __name__ == "__main__":
    foreign() if sys.argv[1:] == ["--foreign"] else caller(sys.argv[1], sys.argv[2])
