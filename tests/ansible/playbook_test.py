#!/usr/bin/python3
"""The collection's example playbook (ansible/examples/rollout.yml) through the
real ansible-playbook, with two sites as hosts of an inventory on the local
connection, against simulated devices on 127.0.6.10 to 127.0.6.29."""

import json
import subprocess
import tempfile
import unittest
from pathlib import Path

import fleet

PLAYBOOK = fleet.SOURCE / "ansible" / "examples" / "rollout.yml"
SOUND = ["127.0.6.%d" % last for last in range(10, 17)]
REFUSING = "127.0.6.17"
FIRMWARE_1 = {"main.bin": b"m" * 5000, "Doc/manual.pdf": b"d" * 300, "Images/logo.bmp": b"i" * 700}
FIRMWARE_2 = {"main.bin": b"M" * 6000, "Doc/manual.pdf": b"D" * 400, "Images/logo.bmp": b"i" * 700}


class Rollout(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.root = Path(cls.folder.name)
        for address in SOUND + [REFUSING]:
            book = fleet.address_book(b"book of " + address.encode())
            fleet.write_files(cls.root / "devices" / address, {"RFA/Addrbook.cpe": book})
        cls.devices = fleet.SimDevices(cls.root / "devices",
                                       SOUND + [REFUSING + ",fault=refuse-login"])
        cls.ansible = fleet.Collection(cls.root / "ansible")
        cls.firmware = {version: fleet.write_files(cls.root / ("firmware-%d" % version), files)
                        for version, files in ((1, FIRMWARE_1), (2, FIRMWARE_2))}

    @classmethod
    def tearDownClass(cls):
        cls.devices.stop()
        cls.folder.cleanup()

    def sites(self, firmware, **sites):
        """An inventory of the sites, each with its own device list of these
        addresses and its own backup folder, all sent this firmware."""
        work = Path(tempfile.mkdtemp(dir=self.root))
        return self.ansible.inventory({
            name: {"varnel_list": fleet.device_list(work / (name + ".vgl"), addresses),
                   "varnel_backups": str(work / name / "backups"),
                   "varnel_firmware": self.firmware[firmware]}
            for name, addresses in sites.items()})

    def test_a_second_run_changes_nothing_and_check_mode_no_device(self):
        north, south = SOUND[:2], SOUND[2:4]
        inventory = self.sites(1, north=north, south=south)

        first = self.ansible.playbook(inventory, PLAYBOOK)
        self.assertEqual(first.status, 0, first.out + first.err)
        for site, recap in first.recap().items():
            self.assertEqual((recap["failed"], recap["changed"]), (0, 2), site)
        for address in north + south:
            tree = self.devices.tree(address)
            self.assertEqual(tree["RFA/main.bin"], FIRMWARE_1["main.bin"])
            self.assertEqual(tree["RFA/Doc/manual.pdf"], FIRMWARE_1["Doc/manual.pdf"])

        second = self.ansible.playbook(inventory, PLAYBOOK)
        self.assertEqual(second.status, 0, second.out + second.err)
        self.assertEqual({site: recap["changed"] for site, recap in second.recap().items()},
                         {"north": 0, "south": 0})
        for site in ("north", "south"):
            self.assertEqual(second.results[site]["commit"], "")

        before = self.devices.trees(north + south), self.backups()
        checked = self.ansible.playbook(inventory, PLAYBOOK, "--check",
                                        "-e", "varnel_firmware=" + self.firmware[2])
        self.assertEqual(checked.status, 0, checked.out + checked.err)
        self.assertEqual({site: recap["changed"] for site, recap in checked.recap().items()},
                         {"north": 1, "south": 1}, "the upgrade would change, the backup not")
        self.assertEqual((self.devices.trees(north + south), self.backups()), before)

    def test_a_refusing_device_fails_its_site_only(self):
        inventory = self.sites(2, north=SOUND[4:6], south=[SOUND[6], REFUSING])
        run = self.ansible.playbook(inventory, PLAYBOOK)
        self.assertNotEqual(run.status, 0)
        recap = run.recap()
        self.assertEqual((recap["north"]["failed"], recap["north"]["changed"]), (0, 2))
        self.assertEqual(recap["south"]["failed"], 1)

        north, south = run.results["north"], run.results["south"]
        self.assertNotEqual(north["commit"], "", "north went on to its backup")
        self.assertEqual(south["failed_devices"], [REFUSING])
        self.assertEqual([(d["address"], d["result"], d["reason"]) for d in south["devices"]],
                         [(SOUND[6], "done", ""), (REFUSING, "ftp-failed", "login-refused")])
        self.assertEqual(self.devices.tree(SOUND[6])["RFA/main.bin"], FIRMWARE_2["main.bin"])

    def test_example_inventory_holds_two_sites_with_their_own_lists(self):
        listed = subprocess.run(["ansible-inventory", "-i", str(PLAYBOOK.parent / "inventory.yml"),
                                 "--list"], env=self.ansible.environment, capture_output=True,
                                text=True, check=True)
        inventory = json.loads(listed.stdout)
        self.assertEqual(sorted(inventory["sites"]["hosts"]), ["north", "south"])
        lists = {vars["varnel_list"] for vars in inventory["_meta"]["hostvars"].values()}
        self.assertEqual(len(lists), 2)

    def backups(self):
        """Every file below the sites' backup folders, git's included."""
        return {str(path): path.read_bytes() for path in sorted(self.root.glob("*/*/backups/**/*"))
                if path.is_file()}


if __name__ == "__main__":
    fleet.skip_without_ansible()
    unittest.main()
