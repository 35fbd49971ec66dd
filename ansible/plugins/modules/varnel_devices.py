#!/usr/bin/python
# -*- coding: utf-8 -*-
from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: varnel_devices
short_description: Keep a gateway present in, or absent from, a device list
description:
  - Adds a device to a device list (C(.vgl)) on the managed host, changes its user and
    password, or removes it, through C(varnelctl devices). Changes the list only when the
    device is not already as asked.
  - A device is matched by its address. A present device keeps its row when its user or
    password changes, so that the rows other runs name (C(only), C(varnelctl upgrade
    --resume)) still name the same devices.
  - The module never reads a password back; C(varnelctl) compares the new one with the stored
    one and tells only whether they differ.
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
      - The device's FTP password. It is handed to C(varnelctl) through its environment and
        never logged. Mutually exclusive with I(password_file).
    type: str
  password_file:
    description:
      - A file on the managed host whose first line is the device's password.
    type: path
  update_password:
    description:
      - C(always) sets the password of a present device when it differs from the stored one;
        C(on_create) sets it only when the device is added, and leaves a present device's
        password as it is.
    type: str
    choices: [always, on_create]
    default: always
'''

EXAMPLES = r'''
- name: Add a gateway to the site's list, or change its user and password in its row
  varnel.fleet.varnel_devices:
    list: /srv/varnel/site.vgl
    address: 10.0.0.7
    user: admin
    password: "{{ vault_gateway_password }}"

- name: Add a gateway, but leave the password of one already listed alone
  varnel.fleet.varnel_devices:
    list: /srv/varnel/site.vgl
    address: 10.0.0.8
    user: admin
    password: "{{ vault_initial_password }}"
    update_password: on_create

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
password_changed:
  description: Whether the password of the device was set (or would be, in check mode); the
    password itself is never returned.
  returned: always
  type: bool
'''

import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.varnel.fleet.plugins.module_utils.varnelctl import (
    COMMON_OPTIONS, Varnelctl)


def listed(varnelctl, path):
    if not os.path.exists(path):
        return []
    return varnelctl.document(["devices", path, "list"]).get("devices", [])


def shown(devices, new_passwords=()):
    """The devices as --diff shows them, a line each, with no password."""
    return "".join("%d %s user %s%s\n" % (d["row"], d["address"], d["user"],
                                          " (new password)" if d["row"] in new_passwords else "")
                   for d in devices)


def set_device(module, varnelctl, device):
    """Changes a present device's user and password in its row, as the
    parameters ask (only telling what would change in check mode); answers
    varnelctl's word on what changed, or None when nothing was asked."""
    params = module.params
    arguments = ["devices", params["list"], "set", str(device["row"])]
    if params["user"] is not None:
        arguments += ["--user", params["user"]]
    given = params["password"] is not None or params["password_file"]
    if given and params["update_password"] == "always":
        if params["password_file"]:
            arguments += ["--password-file", params["password_file"]]
        else:
            arguments.append("--password")
    if len(arguments) == 4:
        return None
    if module.check_mode:
        arguments.append("--dry-run")
    return varnelctl.document(arguments, password=params["password"])


def add_device(module, varnelctl):
    params = module.params
    arguments = ["devices", params["list"], "add", params["address"], "--user",
                 params["user"] or ""]
    if params["password_file"]:
        arguments += ["--password-file", params["password_file"]]
    varnelctl.run(arguments, password=params["password"] or "")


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
            update_password=dict(type="str", choices=["always", "on_create"],
                                 default="always", no_log=False),
        ),
        mutually_exclusive=[("password", "password_file")],
        supports_check_mode=True,
    )
    params = module.params
    varnelctl = Varnelctl(module)
    before = listed(varnelctl, params["list"])
    after = [dict(d) for d in before]
    matching = [d for d in before if d["address"] == params["address"]]
    new_passwords = set()
    changed = False
    if params["state"] == "absent":
        changed = bool(matching)
        if changed and not module.check_mode:
            varnelctl.run(["devices", params["list"], "remove",
                           ",".join(str(d["row"]) for d in matching)])
        after = [dict(d, row=row) for row, d in enumerate(
            (d for d in before if d not in matching), 1)]
    elif not matching:
        changed = True
        added = dict(row=len(before) + 1, address=params["address"], user=params["user"] or "")
        after.append(added)
        if params["password"] is not None or params["password_file"]:
            new_passwords.add(added["row"])
        if not module.check_mode:
            add_device(module, varnelctl)
    else:
        for device in matching:
            told = set_device(module, varnelctl, device)
            if told and told.get("changed"):
                changed = True
                after[device["row"] - 1] = told["device"]
                if told.get("password_changed"):
                    new_passwords.add(device["row"])
    if changed and not module.check_mode:
        after = listed(varnelctl, params["list"])
    result = dict(changed=changed, devices=after if not module.check_mode else before,
                  password_changed=bool(new_passwords))
    if module._diff:
        result["diff"] = dict(before_header=params["list"], after_header=params["list"],
                              before=shown(before), after=shown(after, new_passwords))
    module.exit_json(**result)


if __name__ == "__main__":
    main()
