#!/usr/bin/python
# -*- coding: utf-8 -*-
from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: varnel_backup
short_description: Save the address books of the gateways of a device list
description:
  - Runs C(varnelctl backup) on the managed host, which saves every device's address book as
    I(dest)/C(ADDRESS.cpe).
  - Reports C(changed) only when a saved address book differs from the one saved before.
  - In check mode the address books are fetched into a temporary folder and compared with
    those in I(dest), which is left as it is.
  - The host fails when any device failed; the address book saved earlier for such a device
    is kept.
version_added: "1.0.0"
author: Varnel tools developers
extends_documentation_fragment:
  - varnel.fleet.varnelctl
  - varnel.fleet.varnelctl.run
options:
  dest:
    description:
      - The folder on the managed host that holds the address books; created when missing.
    type: path
    required: true
  git:
    description:
      - Keep I(dest) as a git repository, with one commit per run that changed an address book.
    type: bool
    default: false
'''

EXAMPLES = r'''
- name: Back up the site's address books with their history
  varnel.fleet.varnel_backup:
    list: /srv/varnel/site.vgl
    dest: /srv/varnel/backups
    git: true
    retries: 1
'''

RETURN = r'''
devices:
  description: One entry per device as C(varnelctl backup --json) reports it.
  returned: always
  type: list
  elements: dict
  sample: [{"row": 1, "address": "10.0.0.7", "result": "done", "reason": "", "attempts": 1}]
summary:
  description: How many devices ended with each result.
  returned: always
  type: dict
  sample: {"done": 2}
changed_devices:
  description: Addresses of the devices whose address book differs from the one saved before
    (or would, in check mode).
  returned: always
  type: list
  elements: str
  sample: ["10.0.0.7"]
commit:
  description: The commit made in I(dest), or an empty string when nothing changed or without
    I(git).
  returned: always
  type: str
failed_devices:
  description: Addresses of the devices that failed.
  returned: always
  type: list
  elements: str
'''

import os
import tempfile

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.varnel.fleet.plugins.module_utils.varnelctl import (
    RUN_OPTIONS, Varnelctl, addresses, finish, run_arguments)


def saved_books(module, folder):
    """The digest of each address book in the folder, by the device's address."""
    if not os.path.isdir(folder):
        return {}
    return dict((name[:-len(".cpe")], module.sha256(os.path.join(folder, name)))
                for name in os.listdir(folder) if name.endswith(".cpe"))


def main():
    module = AnsibleModule(
        argument_spec=dict(RUN_OPTIONS, dest=dict(type="path", required=True),
                           git=dict(type="bool", default=False)),
        supports_check_mode=True,
    )
    params = module.params
    varnelctl = Varnelctl(module)
    command = ["backup", params["list"]] + run_arguments(params)
    commit = ""
    if module.check_mode:
        fetched = tempfile.mkdtemp(dir=module.tmpdir)
        document = varnelctl.document(command + ["--to", fetched])
        now, before = saved_books(module, fetched), saved_books(module, params["dest"])
        changed_devices = [address for address in now if now[address] != before.get(address)]
    elif params["git"]:
        document = varnelctl.document(command + ["--to", params["dest"], "--git"])
        commit = document.get("commit", "")
        changed_devices = document.get("changed", [])
    else:
        # Without history, compare each device's file before and after the run.
        before = saved_books(module, params["dest"])
        document = varnelctl.document(command + ["--to", params["dest"]])
        now = saved_books(module, params["dest"])
        changed_devices = [address for address in addresses(document.get("devices", []), ("done",))
                           if now.get(address) != before.get(address)]
    finish(module, document, changed=bool(commit or changed_devices),
           diff_lines=["%s: address book changed" % address for address in changed_devices],
           changed_devices=changed_devices, commit=commit)


if __name__ == "__main__":
    main()
