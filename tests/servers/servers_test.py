#!/usr/bin/python3
"""varnelctl against four real FTP servers (see ftpservers.py), the same
scenarios against each: a firmware upgrade, --skip-current and --verify, a dry
run, an address book sent, downloaded and backed up, a refused login, a
missing folder; and a firmware of thousands of files to all four at once.

Run as root. It prepares the servers with tools/build-test-servers, then runs
again in a network namespace of its own, so that its ports and connections in
TIME_WAIT stay out of the machine's: there the servers listen on port 21 of
127.0.10.2 to 127.0.10.5."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import ftpservers

SOURCE = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE / "tests" / "ansible"))
from fleet import address_book, varnelctl, write_files  # noqa: E402

SKIPPED = 77  # the status ctest reports as skipped
PREFIXES = "VARNEL_SERVERS_PREFIXES"  # set once inside the namespace
LOCAL_PORTS = "40000 44095"

# A firmware with files in /RFA, in both folders that are cleared, and in a
# folder below one of them.
FIRMWARE = {
    "main.bin": bytes(range(256)) * 1200,
    "Readme": b"no period in this name\n",
    "Doc/manual.pdf": b"%PDF manual " * 500,
    "Doc/en/guide.txt": b"guide\n" * 40,
    "Images/logo.bmp": b"BM" + bytes(4094),
    "Images/boot.img": bytes(reversed(range(256))) * 300,
}
# What a device holds before: the clearing takes every name with a period in
# /RFA/Doc and /RFA/Images, blanks or not, and leaves the rest.
OLD = {
    "RFA/Doc/old manual.pdf": b"old manual",
    "RFA/Doc/old.pdf": b"old",
    "RFA/Images/boot old.img": b"old image",
    "RFA/Images/a.bmp": b"old bitmap",
}
KEPT = {
    "RFA/Doc/Notes": b"no period: kept",
    "RFA/keep.txt": b"outside the cleared folders: kept",
}


def device_list(path, servers, password=None):
    """A device list of these servers, each with its user and its password
    (or the one given)."""
    for server in servers:
        added = varnelctl("devices", str(path), "add", server.address, "--user", server.user,
                          password=password or server.password)
        if added.returncode != 0:
            raise RuntimeError("cannot add %s: %s" % (server.address, added.stderr))
    return str(path)


def devices(run):
    """The devices of a run's JSON document."""
    try:
        return json.loads(run.stdout)["devices"]
    except ValueError:
        raise AssertionError("no JSON document (status %d): %s" % (run.returncode, run.stderr))


def upgraded(files, kept=KEPT):
    """A device's tree after the firmware: what it kept, and the firmware's
    files with their folders under /RFA."""
    tree = dict(kept, **{"RFA/Doc": None, "RFA/Images": None})
    for relative, content in files.items():
        path = Path("RFA", relative)
        for folder in path.parents[:-2]:
            tree[str(folder)] = None
        tree[str(path)] = content
    return tree


def differences(tree, expected):
    """Where a device's tree differs from what it should hold: one line a path."""
    return sorted(["missing " + path for path in expected.keys() - tree.keys()] +
                  ["not expected " + path for path in tree.keys() - expected.keys()] +
                  ["other content " + path for path in tree.keys() & expected.keys()
                   if tree[path] != expected[path]])


class OnEachServer:
    """The scenarios, run against the class's server."""

    server = None

    def setUp(self):
        self.server.reset()
        self.work = Path(tempfile.mkdtemp(dir=WORK))
        self.firmware = write_files(self.work / "fw", FIRMWARE)
        self.list = device_list(self.work / "list.vgl", [self.server])

    def plant(self, files):
        """These files on the device, with the folder /RFA/Doc/en that the
        firmware needs besides Doc and Images."""
        self.server.plant("RFA/Doc/en", None)
        for relative, content in files.items():
            self.server.plant(relative, content)

    def upgrade(self, *options, device_list=None):
        run = varnelctl("upgrade", device_list or self.list, "--json", *options)
        return run, devices(run)

    def assertDevice(self, run, found, result, reason=""):
        self.assertEqual((found[0]["result"], found[0]["reason"]), (result, reason),
                         "%s\n%s" % (found[0], run.stderr))

    def test_a_firmware_arrives_byte_for_byte_and_old_files_go(self):
        self.plant(dict(OLD, **KEPT))
        run, found = self.upgrade("--firmware", self.firmware)
        self.assertDevice(run, found, "done")
        self.assertEqual(run.returncode, 0)
        self.assertEqual(differences(self.server.tree(), upgraded(FIRMWARE)), [])

    def test_skip_current_and_verify_compare_contents(self):
        # No name with a blank here: this shows how contents are compared alone.
        self.plant(dict(KEPT, **{"RFA/Doc/old.pdf": b"old"}))
        run, found = self.upgrade("--firmware", self.firmware, "--verify")
        self.assertDevice(run, found, "done")
        run, found = self.upgrade("--firmware", self.firmware, "--skip-current", "--verify")
        self.assertDevice(run, found, "current")

        # The same size, another content: the device is no longer current.
        changed = bytearray(FIRMWARE["Images/logo.bmp"])
        changed[100] ^= 0xff
        self.server.plant("RFA/Images/logo.bmp", bytes(changed))
        run, found = self.upgrade("--firmware", self.firmware, "--skip-current", "--verify")
        self.assertDevice(run, found, "done")
        self.assertEqual(differences(self.server.tree(), upgraded(FIRMWARE)), [])

    def test_a_dry_run_names_what_the_upgrade_deletes_and_changes_nothing(self):
        self.plant(dict(OLD, **KEPT))
        before = self.server.tree()
        run, found = self.upgrade("--firmware", self.firmware, "--dry-run")
        self.assertDevice(run, found, "would-upgrade")
        self.assertEqual(sorted(found[0]["would_delete"]), sorted("/" + path for path in OLD))
        self.assertEqual({file["path"]: file["size"] for file in found[0]["would_send"]},
                         {"/RFA/" + path: len(content) for path, content in FIRMWARE.items()})
        self.assertEqual(self.server.tree(), before)

    def test_an_address_book_is_sent_downloaded_and_backed_up(self):
        book = address_book(b"address book of " + self.server.name.encode())
        (self.work / "Addrbook.cpe").write_bytes(book)
        run, found = self.upgrade("--address-book", str(self.work / "Addrbook.cpe"))
        self.assertDevice(run, found, "done")
        self.assertEqual(self.server.path("RFA/Addrbook.cpe").read_bytes(), book)

        fetched = self.work / "fetched.cpe"
        run = varnelctl("download", self.server.address, "--user", self.server.user, "-o",
                        str(fetched), password=self.server.password)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(fetched.read_bytes(), book)

        for options in ([], ["--git"]):
            with self.subTest(options=options):
                folder = self.work / ("backup" + "".join(options))
                run = varnelctl("backup", self.list, "--to", str(folder), "--json", *options)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual((folder / (self.server.address + ".cpe")).read_bytes(), book)
        history = subprocess.run(["git", "-C", str(self.work / "backup--git"), "log", "--format=%s"],
                                 capture_output=True, text=True)
        self.assertEqual(len(history.stdout.splitlines()), 1, history)

    def test_a_refused_login_changes_nothing(self):
        self.plant(dict(OLD, **KEPT))
        before = self.server.tree()
        refused = device_list(self.work / "refused.vgl", [self.server], password="not-the-password")
        run, found = self.upgrade("--firmware", self.firmware, device_list=refused)
        self.assertDevice(run, found, "ftp-failed", "login-refused")
        self.assertEqual(run.returncode, 1)
        self.assertEqual(self.server.tree(), before)

    def test_a_missing_folder_changes_nothing(self):
        self.plant(dict(KEPT, **{path: OLD[path] for path in OLD if path.startswith("RFA/Doc/")}))
        self.server.path("RFA/Images").rmdir()
        before = self.server.tree()
        run, found = self.upgrade("--firmware", self.firmware)
        self.assertDevice(run, found, "ftp-failed", "folder-missing")
        self.assertEqual(found[0]["detail"], "/RFA/Images/")
        self.assertEqual(self.server.tree(), before)


class ThousandsOfFilesToEveryServer(unittest.TestCase):
    """Each file in active mode is a connection of its own: 9,000 files to four
    servers at once are 36,000 of them, far more than the namespace has local
    ports (LOCAL_PORTS) for while the closed ones wait in TIME_WAIT."""

    def test_every_server_receives_every_file(self):
        work = Path(tempfile.mkdtemp(dir=WORK))
        files = {"%s%04d.bin" % (folder, number): b"%s file %d\n" % (folder.encode(), number)
                 for folder in ("", "Doc/", "Images/") for number in range(3000)}
        firmware = write_files(work / "fw", files)
        for server in SERVERS:
            server.reset()
        run = varnelctl("upgrade", device_list(work / "list.vgl", SERVERS), "--firmware", firmware,
                        "-j", "4", "--json", timeout=3600)
        self.assertEqual([(device["result"], device["reason"]) for device in devices(run)],
                         [("done", "")] * len(SERVERS), run.stderr[-3000:])
        for server in SERVERS:
            with self.subTest(server=server.name):
                self.assertEqual(differences(server.tree(), upgraded(files, kept={})), [])


def setUpModule():
    """Every server started; each stopped and its user removed at the end,
    also when a later one fails to start."""
    global WORK, SERVERS
    WORK = tempfile.mkdtemp(prefix="varnel-servers-")
    unittest.addModuleCleanup(shutil.rmtree, WORK)
    os.chmod(WORK, 0o755)  # each server's user reaches its tree through it
    prefixes = json.loads(os.environ[PREFIXES])
    SERVERS = []
    for number, kind in enumerate(ftpservers.SERVERS):
        server = kind(prefixes[kind.name], "127.0.10.%d" % (number + 2), WORK)
        unittest.addModuleCleanup(server.stop)
        server.start()
        SERVERS.append(server)
        globals()[kind.__name__].server = server


# One test class per server, named as its class in ftpservers: Vsftpd.test_...
for kind in ftpservers.SERVERS:
    globals()[kind.__name__] = type(kind.__name__, (OnEachServer, unittest.TestCase), {})
del kind


def main():
    if os.geteuid() != 0:
        print("SKIPPED: the servers listen on port 21 and the test makes users: run as root")
        sys.exit(SKIPPED)
    if PREFIXES not in os.environ:
        os.environ[PREFIXES] = json.dumps(ftpservers.cached_servers(SOURCE))
        os.execvp("unshare", ["unshare", "--net", sys.executable] + sys.argv)
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    # The namespace's own ephemeral ports, fewer than a machine's: a run that
    # took a new one for each file would use them up however fast it went.
    Path("/proc/sys/net/ipv4/ip_local_port_range").write_text(LOCAL_PORTS)
    unittest.main()


if __name__ == "__main__":
    main()
