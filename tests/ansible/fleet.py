"""What the collection's tests share: simulated devices, device lists made with
varnelctl, and the collection built and installed into a temporary folder,
with the real ansible, ansible-playbook and ansible-doc run against it.

The tests run as root in a network namespace of their own (see tests/CMakeLists.txt):
the simulated devices listen on port 21 of 127.0.6.x addresses."""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
VARNELCTL = os.environ.get("VARNELCTL", "varnelctl")
PYTHON = "/usr/bin/python3"  # the interpreter that has pyftpdlib and ansible
ANSIBLE_TOOLS = ("ansible", "ansible-playbook", "ansible-galaxy", "ansible-doc")
SKIPPED = 77  # the status ctest reports as skipped


def skip_without_ansible():
    """Ends the test program as skipped, with a word why, where ansible-core is not
    installed (tools/install-deps installs it on Debian)."""
    missing = [tool for tool in ANSIBLE_TOOLS if not shutil.which(tool)]
    if missing:
        print("SKIPPED: ansible-core is not installed here (no %s); tools/install-deps "
              "installs Debian's ansible-core" % ", ".join(missing))
        sys.exit(SKIPPED)


class SimDevices:
    """tools/simdevices.py serving the devices ("ADDRESS[,option...]") below root."""

    def __init__(self, root, devices):
        self.root = Path(root)
        self.process = subprocess.Popen(
            [PYTHON, str(SOURCE / "tools" / "simdevices.py"), "--root", str(root)] + devices,
            stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if line.strip() != "ready":
            self.stop()
            raise RuntimeError("the simulated devices did not start")

    def stop(self):
        self.process.terminate()
        self.process.wait(30)
        self.process.stdout.close()

    def tree(self, address):
        """Every file a device holds, by its path, with its content."""
        home = self.root / address
        return {str(path.relative_to(home)): path.read_bytes()
                for path in sorted(home.rglob("*")) if path.is_file()}

    def trees(self, addresses):
        return {address: self.tree(address) for address in addresses}


def varnelctl(*arguments, password="admin", timeout=300):
    """Runs varnelctl; answers the finished process."""
    environment = dict(os.environ, VARNEL_PASSWORD=password)
    return subprocess.run([VARNELCTL] + list(arguments), env=environment, capture_output=True,
                          text=True, timeout=timeout)


def device_list(path, addresses):
    """A device list with these devices, each logging in as admin/admin."""
    for address in addresses:
        run = varnelctl("devices", str(path), "add", address, "--user", "admin")
        if run.returncode != 0:
            raise RuntimeError("cannot add %s to %s: %s" % (address, path, run.stderr))
    return str(path)


def address_book(text):
    """An address book as the editor writes it, made by varnelctl: gateway
    10.0.0.1 and one record whose telephone text is text."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "book.cpe")
        records = "kind,address,port,telephone\ngateway,10.0.0.1,1720,\nrecord,10.0.0.2,5060,%s\n"
        run = subprocess.run([VARNELCTL, "addressbook", path, "import", "-"],
                             input=(records % text.decode()).encode(), capture_output=True,
                             timeout=60)
        if run.returncode != 0:
            raise RuntimeError("cannot make an address book: %s" % run.stderr.decode())
        return Path(path).read_bytes()


def write_files(folder, files):
    """Writes {relative path: bytes} below folder; answers the folder."""
    for relative, content in files.items():
        path = Path(folder) / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content)
    return str(folder)


class Finished:
    def __init__(self, process, tree):
        self.status = process.returncode
        self.out = process.stdout
        self.err = process.stderr
        # The last result of each host, as the tree callback saved it.
        self.results = {path.name: json.loads(path.read_text()) for path in Path(tree).iterdir()}

    def outcomes(self):
        """What a single module did on each host: SUCCESS, CHANGED or FAILED!"""
        return dict(re.findall(r"^(\S+) \| (\S+)", self.out, re.MULTILINE))

    def recap(self):
        """The PLAY RECAP counters of each host: {"north": {"ok": 3, "changed": 1, ...}}."""
        recap = {}
        for line in self.out[self.out.index("PLAY RECAP"):].splitlines()[1:]:
            host, _, counters = line.partition(":")
            if counters:
                recap[host.strip()] = {name: int(value) for name, value in
                                       (pair.split("=") for pair in counters.split())}
        return recap


class Collection:
    """varnel.fleet built with ansible-galaxy and installed below root, as an
    operator installs it; ansible runs with a configuration of its own there."""

    def __init__(self, root):
        self.root = Path(root)
        self.root.mkdir(parents=True)
        config = self.root / "ansible.cfg"
        config.write_text("")
        self.environment = dict(
            os.environ,
            HOME=str(self.root),
            # Playbooks find varnelctl on PATH; single modules are given its path.
            PATH=os.pathsep.join((os.path.dirname(os.path.abspath(VARNELCTL)), os.environ["PATH"])),
            ANSIBLE_CONFIG=str(config),
            ANSIBLE_COLLECTIONS_PATH=str(self.root / "collections"),
            ANSIBLE_LOCAL_TEMP=str(self.root / "tmp"),
            ANSIBLE_REMOTE_TEMP=str(self.root / "remote-tmp"),
            ANSIBLE_NOCOLOR="1",
            ANSIBLE_RETRY_FILES_ENABLED="0",
            ANSIBLE_LOAD_CALLBACK_PLUGINS="1",
            ANSIBLE_CALLBACKS_ENABLED="tree",
        )
        dist = self.root / "dist"
        self._galaxy("build", str(SOURCE / "ansible"), "--output-path", str(dist))
        self._galaxy("install", str(next(dist.glob("varnel-fleet-*.tar.gz"))), "-p",
                     str(self.root / "collections"))
        self.runs = 0

    def _galaxy(self, *arguments):
        subprocess.run(["ansible-galaxy", "collection"] + list(arguments), env=self.environment,
                       check=True, capture_output=True)

    def inventory(self, sites):
        """An inventory of the sites ({host: {variable: value}}) in group
        "sites", worked on through the local connection."""
        self.runs += 1
        path = self.root / ("inventory-%d.yml" % self.runs)
        common = dict(ansible_connection="local", ansible_python_interpreter=PYTHON)
        path.write_text(json.dumps({"sites": {"hosts": sites, "vars": common}}))
        return str(path)

    def _run(self, command, environment=None):
        self.runs += 1
        tree = self.root / ("tree-%d" % self.runs)
        tree.mkdir()
        environment = dict(self.environment, ANSIBLE_CALLBACK_TREE_DIR=str(tree),
                           **(environment or {}))
        process = subprocess.run(command, env=environment, capture_output=True, text=True,
                                 timeout=600)
        return Finished(process, tree)

    def playbook(self, inventory, playbook, *options):
        return self._run(["ansible-playbook", "-i", inventory, str(playbook)] + list(options))

    def module(self, inventory, name, arguments, *options, environment=None):
        """Runs varnel.fleet.NAME on every site of the inventory, with these arguments."""
        arguments = dict(arguments, varnelctl_path=VARNELCTL)
        return self._run(["ansible", "sites", "-i", inventory, "-m", "varnel.fleet." + name,
                          "-a", json.dumps(arguments)] + list(options), environment)

    def doc(self, *arguments):
        return subprocess.run(["ansible-doc"] + list(arguments), env=self.environment,
                              capture_output=True, text=True, timeout=120)
