#!/usr/bin/python
# -*- coding: utf-8 -*-
from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: varnel_check
short_description: Find which gateways of a device list answer
description:
  - Pings every device of a device list with C(varnelctl check) on the managed host and sets
    the reachable and unreachable devices as facts.
  - Changes nothing, so it runs the same in check mode.
version_added: "1.0.0"
author: Varnel tools developers
extends_documentation_fragment:
  - varnel.fleet.varnelctl
  - varnel.fleet.varnelctl.run
options:
  fail_on_unreachable:
    description:
      - Fail the host when any device does not answer. With C(false) the facts are set and the
        host goes on.
    type: bool
    default: true
attributes:
  facts:
    support: full
'''

EXAMPLES = r'''
- name: Check which gateways of the site answer
  varnel.fleet.varnel_check:
    list: /srv/varnel/site.vgl
    fail_on_unreachable: false

- name: Show the gateways that did not answer
  ansible.builtin.debug:
    var: varnel_unreachable
'''

RETURN = r'''
ansible_facts:
  description: The devices' addresses by outcome.
  returned: always
  type: dict
  contains:
    varnel_reachable:
      description: Addresses of the devices that answered.
      type: list
      elements: str
      sample: ["10.0.0.7"]
    varnel_unreachable:
      description: Addresses of the devices that did not answer.
      type: list
      elements: str
      sample: ["10.0.0.8"]
devices:
  description: One entry per device as C(varnelctl check --json) reports it (row, address, result,
    reason, attempts, seconds).
  returned: always
  type: list
  elements: dict
  sample: [{"row": 1, "address": "10.0.0.7", "result": "reachable", "reason": "", "attempts": 1}]
summary:
  description: How many devices ended with each result.
  returned: always
  type: dict
  sample: {"reachable": 1, "unreachable": 1}
failed_devices:
  description: Addresses of the devices that did not answer.
  returned: always
  type: list
  elements: str
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.varnel.fleet.plugins.module_utils.varnelctl import (
    RUN_OPTIONS, Varnelctl, addresses, failed_devices, finish, run_arguments)


def main():
    module = AnsibleModule(
        argument_spec=dict(RUN_OPTIONS, fail_on_unreachable=dict(type="bool", default=True)),
        supports_check_mode=True,
    )
    document = Varnelctl(module).document(
        ["check", module.params["list"]] + run_arguments(module.params))
    devices = document.get("devices", [])
    facts = dict(varnel_reachable=addresses(devices, ("reachable",)),
                 varnel_unreachable=[d["address"] for d in failed_devices(devices)])
    finish(module, document, changed=False, fail=module.params["fail_on_unreachable"],
           ansible_facts=facts)


if __name__ == "__main__":
    main()
