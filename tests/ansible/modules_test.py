#!/usr/bin/python3
"""The modules of varnel.fleet, one at a time, through the real ansible against
simulated devices on 127.0.6.2 to 127.0.6.9."""

import importlib
import json
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path
from unittest import mock

import fleet

MODULES = ("varnel_check", "varnel_upgrade", "varnel_backup", "varnel_devices")
SECRET = "s3cret-pw"

# .2 and .3 sound, .4 refuses every login, .5 logs in with SECRET.
DEVICES = ["127.0.6.2", "127.0.6.3", "127.0.6.4,fault=refuse-login",
           "127.0.6.5,password=" + SECRET]


class Modules(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.root = Path(cls.folder.name)
        cls.devices = fleet.SimDevices(cls.root / "devices", DEVICES)
        cls.ansible = fleet.Collection(cls.root / "ansible")

    @classmethod
    def tearDownClass(cls):
        cls.devices.stop()
        cls.folder.cleanup()

    def setUp(self):
        self.work = Path(tempfile.mkdtemp(dir=self.root))

    def sites(self, **sites):
        """An inventory of sites, each with a device list of these addresses."""
        return self.ansible.inventory({
            name: {"varnel_list": fleet.device_list(self.work / (name + ".vgl"), addresses)}
            for name, addresses in sites.items()})

    def test_each_module_renders_and_documents_what_it_takes(self):
        for name in MODULES:
            with self.subTest(module=name):
                shown = self.ansible.doc("varnel.fleet." + name)
                self.assertEqual(shown.returncode, 0, shown.stderr)
                self.assertIn("VARNEL.FLEET." + name.upper(), shown.stdout)
                self.assertIn("EXAMPLES", shown.stdout)
                self.assertIn("RETURN VALUES", shown.stdout)
                document = json.loads(self.ansible.doc("--json", "varnel.fleet." + name).stdout)
                documented = document["varnel.fleet." + name]["doc"]["options"]
                self.assertEqual(argument_spec(self.ansible, name), {
                    option: (doc["type"], doc.get("default"), doc.get("required", False),
                             doc.get("choices"))
                    for option, doc in documented.items()})

    def test_collection_carries_the_projects_version(self):
        manifest = next((self.ansible.root / "collections").rglob("MANIFEST.json"))
        version = json.loads(manifest.read_text())["collection_info"]["version"]
        self.assertEqual(version, os.environ["VARNEL_VERSION"])

    def test_check_sets_the_reachable_devices_as_facts(self):
        inventory = self.sites(north=["127.0.6.2", "127.0.6.3"])
        for options in ((), ("--check",)):
            run = self.ansible.module(inventory, "varnel_check", {"list": "{{ varnel_list }}"},
                                      *options)
            self.assertEqual(run.status, 0, run.out + run.err)
            result = run.results["north"]
            self.assertFalse(result["changed"])
            self.assertEqual(result["ansible_facts"], {
                "varnel_reachable": ["127.0.6.2", "127.0.6.3"], "varnel_unreachable": []})

    def test_upgrade_fails_only_the_site_of_a_refusing_device_and_skips_current_ones(self):
        book = fleet.write_files(self.work, {"Addrbook.cpe": fleet.address_book(b"address book")})
        inventory = self.sites(north=["127.0.6.2"], south=["127.0.6.3", "127.0.6.4"])
        arguments = {"list": "{{ varnel_list }}", "address_book": book + "/Addrbook.cpe"}

        before = self.devices.trees(["127.0.6.2", "127.0.6.3"])
        checked = self.ansible.module(inventory, "varnel_upgrade", arguments, "--check")
        self.assertEqual(checked.outcomes(), {"north": "CHANGED", "south": "FAILED!"})
        self.assertEqual(checked.results["south"]["upgraded"], ["127.0.6.3"])
        self.assertEqual(self.devices.trees(["127.0.6.2", "127.0.6.3"]), before)

        run = self.ansible.module(inventory, "varnel_upgrade", arguments)
        self.assertEqual(run.outcomes(), {"north": "CHANGED", "south": "FAILED!"})
        north, south = run.results["north"], run.results["south"]
        self.assertEqual(north["upgraded"], ["127.0.6.2"])
        self.assertTrue(south["changed"], "127.0.6.3 was upgraded")
        self.assertEqual(south["failed_devices"], ["127.0.6.4"])
        self.assertIn("127.0.6.4 ftp-failed (login-refused)", south["msg"])
        self.assertEqual([(d["address"], d["result"]) for d in south["devices"]],
                         [("127.0.6.3", "done"), ("127.0.6.4", "ftp-failed")])
        self.assertEqual(self.devices.tree("127.0.6.3")["RFA/Addrbook.cpe"],
                         fleet.address_book(b"address book"))

        again = self.ansible.module(inventory, "varnel_upgrade", arguments)
        self.assertEqual(again.outcomes()["north"], "SUCCESS")
        self.assertEqual(again.results["north"]["current"], ["127.0.6.2"])

    def test_backup_reports_changed_only_when_an_address_book_changed(self):
        address = "127.0.6.2"
        book = self.root / "devices" / address / "RFA" / "Addrbook.cpe"
        inventory = self.sites(north=[address])
        dest = self.work / "backups"
        arguments = {"list": "{{ varnel_list }}", "dest": str(dest)}

        book.write_bytes(fleet.address_book(b"first book"))
        first = self.ansible.module(inventory, "varnel_backup", arguments).results["north"]
        again = self.ansible.module(inventory, "varnel_backup", arguments).results["north"]
        self.assertEqual((first["changed"], first["changed_devices"]), (True, [address]))
        self.assertEqual((again["changed"], again["changed_devices"]), (False, []))

        book.write_bytes(fleet.address_book(b"second book"))
        checked = self.ansible.module(inventory, "varnel_backup", arguments, "--check")
        self.assertEqual(checked.results["north"]["changed_devices"], [address])
        self.assertEqual((dest / (address + ".cpe")).read_bytes(),
                         fleet.address_book(b"first book"))
        self.assertEqual(sorted(os.listdir(dest)), [address + ".cpe"])

        changed = self.ansible.module(inventory, "varnel_backup", arguments).results["north"]
        self.assertEqual((changed["changed"], changed["changed_devices"]), (True, [address]))
        self.assertEqual((dest / (address + ".cpe")).read_bytes(),
                         fleet.address_book(b"second book"))

    def test_devices_keeps_a_device_present_or_absent_and_never_shows_its_password(self):
        inventory = self.sites(north=["127.0.6.2", "127.0.6.3"])
        listed = self.work / "north.vgl"
        secured = {"list": "{{ varnel_list }}", "address": "127.0.6.5", "user": "admin",
                   "password": SECRET}

        def devices(arguments, *options):
            run = self.ansible.module(inventory, "varnel_devices", arguments, *options)
            return (run.outcomes()["north"],
                    [(d["address"], d["user"]) for d in run.results["north"]["devices"]])

        unchanged = listed.read_bytes()
        self.assertEqual(devices(secured, "--check")[0], "CHANGED")
        self.assertEqual(listed.read_bytes(), unchanged)

        log = self.work / "ansible.log"
        run = self.ansible.module(inventory, "varnel_devices", secured, "-vvv",
                                  environment={"ANSIBLE_LOG_PATH": str(log)})
        self.assertEqual(run.outcomes(), {"north": "CHANGED"}, run.out)
        for shown in (run.out, run.err, log.read_text()):
            self.assertNotIn(SECRET, shown)
        self.assertEqual(devices(secured), ("SUCCESS", [
            ("127.0.6.2", "admin"), ("127.0.6.3", "admin"), ("127.0.6.5", "admin")]))
        fleet.write_files(self.root / "devices" / "127.0.6.5",
                          {"RFA/Addrbook.cpe": fleet.address_book(b"book")})
        backup = self.ansible.module(inventory, "varnel_backup", {
            "list": "{{ varnel_list }}", "only": "3", "dest": str(self.work / "backups")})
        self.assertEqual(backup.results["north"]["summary"], {"done": 1}, "the password arrived")

        renamed = {"list": "{{ varnel_list }}", "address": "127.0.6.2", "user": "other"}
        self.assertEqual(devices(renamed), ("CHANGED", [
            ("127.0.6.2", "other"), ("127.0.6.3", "admin"), ("127.0.6.5", "admin")]))
        gone = {"list": "{{ varnel_list }}", "address": "127.0.6.3", "state": "absent"}
        self.assertEqual(devices(gone), ("CHANGED", [("127.0.6.2", "other"),
                                                     ("127.0.6.5", "admin")]))
        self.assertEqual(devices(gone)[0], "SUCCESS")

    def test_devices_changes_user_and_password_in_the_devices_row(self):
        inventory = self.sites(north=["127.0.6.2", "127.0.6.3"])
        listed = self.work / "north.vgl"

        def devices(arguments, *options):
            run = self.ansible.module(inventory, "varnel_devices",
                                      dict(arguments, list="{{ varnel_list }}",
                                           address="127.0.6.2"), *options)
            self.assertNotIn(SECRET, run.out + run.err)
            return run.outcomes()["north"], dict(run.results["north"], shown=run.out)

        def stored():
            return subprocess.run([fleet.VARNELCTL, "devices", str(listed), "list",
                                   "--show-passwords"], capture_output=True, text=True,
                                  check=True).stdout.split()

        both = {"user": "operator", "password": SECRET}
        outcome, result = devices(both, "--check", "--diff")
        self.assertEqual(outcome, "CHANGED")
        self.assertIn("-1 127.0.6.2 user admin\n+1 127.0.6.2 user operator (new password)\n"
                      " 2 127.0.6.3 user admin\n", result["shown"])
        self.assertEqual(stored()[:4], ["1", "127.0.6.2", "admin", "admin"])

        outcome, result = devices(both, "--diff")
        self.assertEqual((outcome, result["password_changed"]), ("CHANGED", True))
        self.assertEqual(stored(), ["1", "127.0.6.2", "operator", SECRET,
                                    "2", "127.0.6.3", "admin", "admin"])
        self.assertEqual(devices(both)[0], "SUCCESS")

        # on_create leaves a listed device's password alone; always sets a new one.
        other = {"user": "operator", "password": "another-pw"}
        self.assertEqual(devices(dict(other, update_password="on_create"))[0], "SUCCESS")
        self.assertEqual(stored()[3], SECRET)
        outcome, result = devices(other)
        self.assertEqual((outcome, result["password_changed"]), ("CHANGED", True))
        self.assertEqual(stored()[:4], ["1", "127.0.6.2", "operator", "another-pw"])


def argument_spec(ansible, name):
    """The options a module's code takes, {option: (type, default, required,
    choices)}, caught where the module hands them to AnsibleModule."""
    sys.path.insert(0, str(ansible.root / "collections"))
    try:
        module = importlib.import_module("ansible_collections.varnel.fleet.plugins.modules." +
                                         name)
        with mock.patch.object(module, "AnsibleModule", side_effect=SystemExit) as made:
            try:
                module.main()
            except SystemExit:
                pass
    finally:
        sys.path.pop(0)
    spec = made.call_args.kwargs["argument_spec"]
    return {option: (settings.get("type", "str"), settings.get("default"),
                     settings.get("required", False), settings.get("choices"))
            for option, settings in spec.items()}


if __name__ == "__main__":
    fleet.skip_without_ansible()
    unittest.main()
