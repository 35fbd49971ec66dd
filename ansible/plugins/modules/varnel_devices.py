#!/usr/bin/python
# -*- coding: utf-8 -*-
from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: varnel_devices
short_description: Keep a gateway present in, or absent from, a device list
description:
  - Adds a device to a device list (C(.vgl)) on the managed host, or removes it, through
    C(varnelctl devices). Changes the list only when the device is not already as asked.
  - A device is matched by its address. A present device whose user differs from I(user) is
    replaced by a new entry at the end of the list.
  - A password is set only when the device is added; a device already present keeps its
    password, which the module never reads. To change it, remove the device and add it again.
version_added: "1.0.0"
author: Varnel tools developers
extends_documentation_fragment:
  - varnel.fleet.varnelctl
options:
  list:
    description:
      - The device list on the managed host; created, readable by its owner only, when a device
        is added to a list that does not exist.
    type: path
    required: true
  address:
    description:
      - The device's dotted IPv4 address.
    type: str
    required: true
  state:
    description:
      - Whether the device is in the list.
    type: str
    choices: [present, absent]
    default: present
  user:
    description:
      - The device's FTP user. When left out, a present device keeps its user, and a new one
        gets an empty user name.
    type: str
  password:
    description:
      - The device's FTP password, for a device that is added. It is handed to C(varnelctl)
        through its environment and never logged. Mutually exclusive with I(password_file).
    type: str
  password_file:
    description:
      - A file on the managed host whose first line is the password of a device that is added.
    type: path
'''

EXAMPLES = r'''
- name: Add a gateway to the site's list
  varnel.fleet.varnel_devices:
    list: /srv/varnel/site.vgl
    address: 10.0.0.7
    user: admin
    password: "{{ vault_gateway_password }}"

- name: Remove a gateway that was taken out of service
  varnel.fleet.varnel_devices:
    list: /srv/varnel/site.vgl
    address: 10.0.0.9
    state: absent
'''

RETURN = r'''
devices:
  description: The devices of the list after the change (in check mode, as they are now), with
    their row, address and user; never their passwords.
  returned: always
  type: list
  elements: dict
  sample: [{"row": 1, "address": "10.0.0.7", "user": "admin"}]
'''

import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.varnel.fleet.plugins.module_utils.varnelctl import (
    COMMON_OPTIONS, Varnelctl)


def listed(varnelctl, path):
    if not os.path.exists(path):
        return []
    return varnelctl.document(["devices", path, "list"]).get("devices", [])


def main():
    module = AnsibleModule(
        argument_spec=dict(
            COMMON_OPTIONS,
            list=dict(type="path", required=True),
            address=dict(type="str", required=True),
            state=dict(type="str", choices=["present", "absent"], default="present"),
            user=dict(type="str"),
            password=dict(type="str", no_log=True),
            password_file=dict(type="path"),
        ),
        mutually_exclusive=[("password", "password_file")],
        supports_check_mode=True,
    )
    params = module.params
    varnelctl = Varnelctl(module)
    devices = listed(varnelctl, params["list"])
    matching = [d for d in devices if d["address"] == params["address"]]
    present = params["state"] == "present"
    if present:
        keep = matching and all(params["user"] in (None, d["user"]) for d in matching)
        remove = [] if keep else matching
        add = not keep
    else:
        remove, add = matching, False
    changed = bool(remove) or add
    if changed and not module.check_mode:
        if add:
            # The device's old row goes in the same save, so that a failure
            # never loses the device.
            arguments = ["devices", params["list"], "add", params["address"], "--replace",
                         "--user", params["user"] or ""]
            if params["password_file"]:
                arguments += ["--password-file", params["password_file"]]
            varnelctl.run(arguments, password=params["password"] or "")
        elif remove:
            varnelctl.run(["devices", params["list"], "remove",
                           ",".join(str(d["row"]) for d in remove)])
        devices = listed(varnelctl, params["list"])
    module.exit_json(changed=changed, devices=devices)


if __name__ == "__main__":
    main()
