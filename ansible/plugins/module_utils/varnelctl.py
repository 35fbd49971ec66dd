# -*- coding: utf-8 -*-
# Runs varnelctl on the managed host and reads its JSON document: the one
# place where the modules meet the program.
from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json
import os

# The results that count as a device's success.
SUCCESSES = frozenset(("reachable", "done", "current", "would-upgrade"))

# Options shared by every module.
COMMON_OPTIONS = dict(
    varnelctl_path=dict(type="path", default="varnelctl"),
)

# Options of the commands that work through a device list.
RUN_OPTIONS = dict(
    COMMON_OPTIONS,
    list=dict(type="path", required=True),
    only=dict(type="str"),
    jobs=dict(type="int", default=4),
    retries=dict(type="int", default=0),
    retry_pause=dict(type="float", default=2),
    ping=dict(type="bool", default=True),
    ping_timeout=dict(type="int", default=1000),
)

# What varnelctl's exit status says, where it does not come with a document.
_EXIT_TEXTS = {
    2: "varnelctl refused the command",
    130: "varnelctl was interrupted",
    143: "varnelctl was terminated",
}


class Varnelctl(object):
    """The varnelctl program of the managed host, for one module run."""

    def __init__(self, module):
        self.module = module
        path = module.params["varnelctl_path"]
        if os.path.sep in path:
            if not os.access(path, os.X_OK):
                module.fail_json(msg="varnelctl is not an executable file: %s" % path)
            self.path = path
        else:
            self.path = module.get_bin_path(path, required=True)

    def run(self, arguments, password=None, accepted=(0,)):
        """Runs varnelctl with these arguments; answers (status, stdout, stderr).
        A password goes through the environment, never the command line.
        Fails the module on an exit status not accepted: refused or stopped."""
        environment = {"VARNEL_PASSWORD": password} if password is not None else {}
        command = [self.path] + arguments
        status, out, err = self.module.run_command(command, environ_update=environment)
        if status not in accepted:
            self.module.fail_json(msg="%s: %s" % (_EXIT_TEXTS.get(status, "varnelctl failed"),
                                                  err.strip()),
                                  rc=status, cmd=command, stderr=err)
        return status, out, err

    def document(self, arguments, password=None):
        """Runs varnelctl with --json and answers its document; exit status 1
        (some device did not succeed) still comes with one."""
        command = arguments + ["--json"]
        status, out, err = self.run(command, password=password, accepted=(0, 1))
        try:
            document = json.loads(out)
        except ValueError:
            self.module.fail_json(msg="varnelctl gave no JSON document: %s" % err.strip(),
                                  rc=status, cmd=[self.path] + command, stdout=out, stderr=err)
        return document


def run_arguments(params):
    """The command-line options of the module's common run options."""
    arguments = ["--jobs", str(params["jobs"]), "--retries", str(params["retries"]),
                 "--retry-pause", str(params["retry_pause"]),
                 "--ping-timeout", str(params["ping_timeout"])]
    if not params["ping"]:
        arguments.append("--no-ping")
    if params["only"]:
        arguments += ["--only", params["only"]]
    return arguments


def failed_devices(devices):
    return [device for device in devices if device.get("result") not in SUCCESSES]


def addresses(devices, results):
    """The addresses of the devices that ended with one of these results."""
    return [device["address"] for device in devices if device.get("result") in results]


def describe(device):
    """'10.0.0.7 ftp-failed (login-refused: /RFA)' for one failed device."""
    why = ": ".join(part for part in (device.get("reason"), device.get("detail")) if part)
    return "%s %s%s" % (device["address"], device["result"], " (%s)" % why if why else "")


def prepared_diff(lines):
    """A --diff of what a run changed on the devices, as lines of text."""
    return dict(prepared="".join(line + "\n" for line in lines))


def finish(module, document, changed, fail=True, diff_lines=(), **extra):
    """Ends the module with the run's per-device results; with `fail`, fails
    the host when any device failed or the emergency stop ended the run. In
    --diff mode, diff_lines tell what changed on the devices."""
    devices = document.get("devices", [])
    failed = failed_devices(devices)
    result = dict(changed=changed, devices=devices, summary=document.get("summary", {}),
                  failed_devices=[device["address"] for device in failed], **extra)
    if module._diff:
        result["diff"] = prepared_diff(diff_lines)
    halted = document.get("halted", "")
    if fail and (failed or halted or not document.get("succeeded", True)):
        reasons = ["halted: " + halted] if halted else []
        reasons += [describe(device) for device in failed]
        module.fail_json(msg="%d of %d devices failed: %s" % (len(failed), len(devices),
                                                               "; ".join(reasons)),
                         **result)
    module.exit_json(**result)
