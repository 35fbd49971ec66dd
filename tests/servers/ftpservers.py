"""Four real FTP servers, each on port 21 of its own loopback address, as a
device of the tool: vsftpd, proftpd with mod_digest, pure-ftpd and busybox's
ftpd, taken from the cache that tools/build-test-servers prepares.

Each server has its own user, made here with a SHA-512 password (busybox's
ftpd knows no yescrypt) and removed by stop(); the user's home is the device's
tree, holding /RFA, /RFA/Doc and /RFA/Images, and every server keeps the user
inside it. Every server takes active mode (EPRT and PORT) and connects back
to the tool's address."""

import os
import pwd
import secrets
import shutil
import socket
import subprocess
import time
from pathlib import Path

FOLDERS = ("RFA", "RFA/Doc", "RFA/Images")


class Server:
    """One server: its user, its device tree below work/NAME, its process."""

    name = ""

    def __init__(self, prefix, address, work):
        self.prefix = Path(prefix)
        self.address = address
        self.work = Path(work) / self.name
        self.home = self.work / "device"
        self.user = "varnel-" + self.name
        self.password = secrets.token_urlsafe(12)
        self.log = self.work / "log"
        self.process = None

    # The configuration files a server needs, written below self.work.
    def configure(self):
        pass

    def command(self):
        raise NotImplementedError

    def start(self):
        self.work.mkdir(parents=True)
        os.chmod(self.work, 0o755)
        self.home.mkdir(mode=0o755)
        add_user(self.user, self.password, self.home)
        self.reset()
        self.configure()
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(self.command(), stdin=subprocess.DEVNULL, stdout=log,
                                            stderr=subprocess.STDOUT)
        self.wait_for_greeting()

    def wait_for_greeting(self):
        until = time.monotonic() + 20
        while time.monotonic() < until:
            if self.process.poll() is not None:
                break
            try:
                with socket.create_connection((self.address, 21), timeout=5) as connection:
                    if connection.recv(4).startswith(b"220"):
                        return
            except OSError:
                time.sleep(0.1)
        raise RuntimeError("%s did not start on %s:\n%s" % (self.name, self.address,
                                                            self.log.read_text(errors="replace")))

    def stop(self):
        if self.process:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        remove_user(self.user)

    def reset(self):
        """The device's tree as a new device holds it: /RFA with empty Doc and
        Images, owned by the server's user."""
        shutil.rmtree(self.home / "RFA", ignore_errors=True)
        for folder in FOLDERS:
            self.plant(folder, None)

    def path(self, relative):
        return self.home / relative

    def plant(self, relative, content):
        """A file (bytes) or, with None, a folder in the device's tree, owned
        by the server's user as if it had been uploaded."""
        path = self.home / relative
        entry = pwd.getpwnam(self.user)
        for parent in reversed(path.relative_to(self.home).parents[:-1]):
            if not (self.home / parent).exists():
                self.plant(parent, None)
        if content is None:
            path.mkdir(exist_ok=True)
        else:
            path.write_bytes(content)
        os.chown(path, entry.pw_uid, entry.pw_gid)

    def tree(self):
        """Every file below /RFA, by its path, with its content; and each folder
        with None."""
        root = self.home / "RFA"
        return {str(path.relative_to(self.home)): (path.read_bytes() if path.is_file() else None)
                for path in sorted(root.rglob("*"))}


class Vsftpd(Server):
    name = "vsftpd"

    def configure(self):
        empty = self.work / "empty"
        empty.mkdir(mode=0o755)
        settings = {
            "listen": "YES", "listen_ipv6": "NO", "listen_address": self.address,
            "listen_port": "21", "background": "NO", "anonymous_enable": "NO",
            "local_enable": "YES", "write_enable": "YES", "local_umask": "022",
            "chroot_local_user": "YES",
            "secure_chroot_dir": str(empty),
            # No such PAM service: PAM takes "other", the system's password check.
            "pam_service_name": "varnel-test-vsftpd",
            "userlist_enable": "NO", "port_enable": "YES", "connect_from_port_20": "NO",
            "max_clients": "0", "max_per_ip": "0", "xferlog_enable": "NO",
            "seccomp_sandbox": "NO", "isolate": "NO", "isolate_network": "NO",
        }
        (self.work / "vsftpd.conf").write_text(
            "".join("%s=%s\n" % setting for setting in settings.items()))

    def command(self):
        return [str(self.prefix / "usr/sbin/vsftpd"), str(self.work / "vsftpd.conf")]


class Proftpd(Server):
    name = "proftpd"

    def configure(self):
        (self.work / "proftpd.conf").write_text("""\
ServerType standalone
ServerName "varnel test"
DefaultServer on
UseIPv6 off
DefaultAddress {address}
SocketBindTight on
Port 21
User nobody
Group nogroup
PidFile {work}/proftpd.pid
ScoreboardFile {work}/proftpd.scoreboard
SystemLog {work}/system.log
TransferLog NONE
WtmpLog off
UseReverseDNS off
UseFtpUsers off
RequireValidShell off
AuthOrder mod_auth_unix.c
MaxInstances none
Umask 022
AllowOverwrite on
DefaultRoot ~
<IfModule mod_delay.c>
  DelayEngine off
</IfModule>
<IfModule mod_auth_pam.c>
  AuthPAM off
</IfModule>
ModulePath {modules}
LoadModule mod_digest.c
DigestEngine on
""".format(address=self.address, work=self.work, modules=self.prefix / "usr/lib/proftpd"))

    def command(self):
        return [str(self.prefix / "usr/sbin/proftpd"), "--nodaemon", "-c",
                str(self.work / "proftpd.conf")]


class PureFtpd(Server):
    name = "pure-ftpd"

    def command(self):
        # -l unix: the system's users; -A: each kept in its home; -E: no
        # anonymous login; -H: no name lookups; -c/-C: clients in all and per
        # address; -f none: nothing to the system's log.
        return [str(self.prefix / "usr/sbin/pure-ftpd"), "-S", self.address + ",21", "-l", "unix",
                "-A", "-E", "-H", "-c", "64", "-C", "64", "-f", "none"]


class BusyboxFtpd(Server):
    name = "busybox"

    def configure(self):
        # busybox's ftpd connects back from the address the system picks, on
        # loopback 127.0.0.1, where a device with one address connects from
        # that one. The tool takes a data connection only from the device's
        # address, so the server's connections (made as its user once logged
        # in) leave from its own address here, as on such a device.
        rules = """table ip varnel-busybox {
  chain out {
    type nat hook postrouting priority srcnat;
    meta skuid %s ip saddr != %s snat to %s
  }
}
""" % (pwd.getpwnam(self.user).pw_uid, self.address, self.address)
        subprocess.run(["nft", "-f", "-"], input=rules, text=True, check=True)

    def command(self):
        busybox = str(self.prefix / "bin/busybox")
        # tcpsvd starts one ftpd per connection; ftpd -w takes uploads and
        # keeps every user in the tree given.
        return [busybox, "tcpsvd", "-c", "64", self.address, "21", busybox, "ftpd", "-w",
                str(self.home)]


def add_user(name, password, home):
    """A user with this home and a SHA-512 password; one left over from an
    earlier run that was killed is replaced. Its shell is a real one, as
    pure-ftpd lets in only users whose shell /etc/shells lists."""
    remove_user(name)
    subprocess.run(["useradd", "--user-group", "--no-create-home", "--home-dir", str(home),
                    "--shell", "/bin/sh", name], check=True)
    subprocess.run(["chpasswd", "-c", "SHA512"], input="%s:%s\n" % (name, password), text=True,
                   check=True)


def remove_user(name):
    try:
        pwd.getpwnam(name)
    except KeyError:
        return
    subprocess.run(["userdel", name], check=True)


SERVERS = (Vsftpd, Proftpd, PureFtpd, BusyboxFtpd)


def cached_servers(source):
    """{server name: prefix} from tools/build-test-servers, which prepares what
    is not cached yet."""
    listed = subprocess.run([str(Path(source) / "tools" / "build-test-servers")], check=True,
                            stdout=subprocess.PIPE, text=True).stdout
    return {name: str(Path(folder) / "prefix") for name, folder in
            (line.split(" ", 1) for line in listed.splitlines())}
