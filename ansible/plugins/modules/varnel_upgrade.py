#!/usr/bin/python
# -*- coding: utf-8 -*-
from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: varnel_upgrade
short_description: Send a firmware folder or an address book to the gateways of a device list
description:
  - Runs C(varnelctl upgrade) on the managed host, for every device of a device list or the
    selected rows, and reports each device's result.
  - With I(skip_current) (the default) a device that already holds what would be sent is left
    alone and reported C(current), so a second identical run changes nothing.
  - In check mode the devices are probed, logged in to and compared (C(varnelctl upgrade
    --dry-run)); nothing is sent or deleted.
  - The host fails when any device failed or the run was halted by I(max_failures); the
    per-device results are in the return value either way.
version_added: "1.0.0"
author: Varnel tools developers
extends_documentation_fragment:
  - varnel.fleet.varnelctl
  - varnel.fleet.varnelctl.run
options:
  firmware:
    description:
      - A firmware folder on the managed host, sent to the device's C(/RFA) with its
        subfolders. Where it holds a C(Doc) or C(Images) folder, the files of the device's
        C(/RFA/Doc) or C(/RFA/Images) are deleted first.
      - Exactly one of I(firmware) and I(address_book) is required.
    type: path
  address_book:
    description:
      - An address book (C(.cpe)) on the managed host, sent as C(/RFA/Addrbook.cpe).
    type: path
  skip_current:
    description:
      - Leave a device alone when it already holds the same address book, or every file of the
        firmware folder with the same size.
    type: bool
    default: true
  waves:
    description:
      - Work through the devices in waves, each starting when the one before has ended, such
        as C(1,10%,100%) for one canary device, then up to a tenth of the fleet, then the rest.
    type: str
  wave_gate:
    description:
      - A shell command run on the managed host after each wave but the last; the next wave
        starts only when it exits 0, otherwise the run halts and the devices not started end
        C(not-reached). It gets the wave's number as C($1) and in C(VARNEL_WAVE), and the run so
        far as JSON on its standard input. Not run in check mode.
    type: str
  max_failures:
    description:
      - Stop starting devices once more than this many have failed (after their retries), as
        a count such as C(2) or a share such as C(5%). Devices not started are reported
        C(not-reached).
    type: str
  verify:
    description:
      - After each upload, compare the size of every sent file on the device with the local one.
    type: bool
    default: false
  journal:
    description:
      - A file on the managed host that gets one JSON line per device as it ends. Check mode
        writes none.
    type: path
'''

EXAMPLES = r'''
- name: Send the firmware to one canary gateway, then to the rest of the site
  varnel.fleet.varnel_upgrade:
    list: /srv/varnel/site.vgl
    firmware: /srv/varnel/firmware/2.4
    waves: "1,100%"
    max_failures: "0"
    retries: 2
    verify: true

- name: Send the address book to rows 1 to 4
  varnel.fleet.varnel_upgrade:
    list: /srv/varnel/site.vgl
    address_book: /srv/varnel/Addrbook.cpe
    only: "1-4"
'''

RETURN = r'''
devices:
  description: One entry per device as C(varnelctl upgrade --json) reports it.
  returned: always
  type: list
  elements: dict
  sample: [{"row": 1, "address": "10.0.0.7", "result": "done", "reason": "", "detail": "",
            "reply_code": 0, "attempts": 1, "seconds": 1.25, "bytes_sent": 123456}]
summary:
  description: How many devices ended with each result.
  returned: always
  type: dict
  sample: {"done": 3, "current": 1}
upgraded:
  description: Addresses of the devices that received the upload, or would in check mode.
  returned: always
  type: list
  elements: str
current:
  description: Addresses of the devices that already held it and were left alone.
  returned: always
  type: list
  elements: str
failed_devices:
  description: Addresses of the devices that failed or were not reached.
  returned: always
  type: list
  elements: str
halted:
  description: Why the emergency stop ended the run, or an empty string.
  returned: always
  type: str
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.varnel.fleet.plugins.module_utils.varnelctl import (
    RUN_OPTIONS, Varnelctl, addresses, failed_devices, finish, run_arguments)


def command(params, check_mode):
    arguments = ["upgrade", params["list"]] + run_arguments(params)
    if params["firmware"]:
        arguments += ["--firmware", params["firmware"]]
    else:
        arguments += ["--address-book", params["address_book"]]
    options = ("waves", "max_failures") if check_mode else ("waves", "max_failures", "wave_gate")
    for option in options:
        if params[option]:
            arguments += ["--" + option.replace("_", "-"), params[option]]
    for flag in ("skip_current", "verify"):
        if params[flag]:
            arguments.append("--" + flag.replace("_", "-"))
    if check_mode:
        arguments.append("--dry-run")
    elif params["journal"]:
        arguments += ["--journal", params["journal"]]
    return arguments


def changes(devices, check_mode):
    """What the run changed on each device, or would in check mode, for --diff."""
    lines = []
    for device in devices:
        if check_mode:
            lines += ["%s: delete %s" % (device["address"], path)
                      for path in device.get("would_delete", [])]
            lines += ["%s: send %s (%d bytes)" % (device["address"], sent["path"], sent["size"])
                      for sent in device.get("would_send", [])]
        elif device.get("bytes_sent"):
            lines.append("%s: %s, %d bytes sent" % (device["address"], device["result"],
                                                    device["bytes_sent"]))
    return lines


def main():
    module = AnsibleModule(
        argument_spec=dict(
            RUN_OPTIONS,
            firmware=dict(type="path"),
            address_book=dict(type="path"),
            skip_current=dict(type="bool", default=True),
            waves=dict(type="str"),
            max_failures=dict(type="str"),
            wave_gate=dict(type="str"),
            verify=dict(type="bool", default=False),
            journal=dict(type="path"),
        ),
        mutually_exclusive=[("firmware", "address_book")],
        required_one_of=[("firmware", "address_book")],
        supports_check_mode=True,
    )
    document = Varnelctl(module).document(command(module.params, module.check_mode))
    devices = document.get("devices", [])
    upgraded = addresses(devices, ("would-upgrade",) if module.check_mode else ("done",))
    # A device that failed after part of the upload arrived has changed too.
    partly = [d for d in failed_devices(devices) if d.get("bytes_sent") and not module.check_mode]
    finish(module, document, changed=bool(upgraded or partly),
           diff_lines=changes(devices, module.check_mode), upgraded=upgraded,
           current=addresses(devices, ("current",)), halted=document.get("halted", ""))


if __name__ == "__main__":
    main()
