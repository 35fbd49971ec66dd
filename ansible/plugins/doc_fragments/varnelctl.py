# -*- coding: utf-8 -*-
# The options every module of the collection shares.
from __future__ import absolute_import, division, print_function
__metaclass__ = type


class ModuleDocFragment(object):

    # Where varnelctl is on the managed host.
    DOCUMENTATION = r'''
options:
  varnelctl_path:
    description:
      - The C(varnelctl) program on the managed host, as a path or a name looked up on C(PATH).
    type: path
    default: varnelctl
requirements:
  - C(varnelctl) on the managed host, on a network that reaches the devices.
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
    details: Shows a list's or a device's before and after, never a password.
  platform:
    platforms: posix
notes:
  - The modules run C(varnelctl) where the devices are, usually a jump host of each site, and
    read its JSON output. Passwords stay in the device list, in a password file or in
    C(no_log) options passed through the environment; they never reach a command line.
'''

    # The options of the commands that work through a device list.
    RUN = r'''
options:
  list:
    description:
      - The device list (C(.vgl)) on the managed host. It holds each device's address, user and
        password.
    type: path
    required: true
  only:
    description:
      - Only these rows of the list, numbered from 1, such as C(1,3,5) or C(2-4).
    type: str
  jobs:
    description:
      - How many devices are worked on at once, each with its own connection.
    type: int
    default: 4
  retries:
    description:
      - Further attempts for a device that failed or did not answer.
    type: int
    default: 0
  retry_pause:
    description:
      - Seconds before the first retry; each further retry waits longer.
    type: float
    default: 2
  ping:
    description:
      - Whether each device is pinged before anything else is tried with it. Where a site's
        firewall drops ICMP, set it to C(false) and the first FTP login answers for the device;
        a check then logs in to each device.
    type: bool
    default: true
  ping_timeout:
    description:
      - Milliseconds to wait for a device's answer to the ping.
    type: int
    default: 1000
'''
