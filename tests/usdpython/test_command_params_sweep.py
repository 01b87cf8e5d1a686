"""Every numeric parameter of every command the Python modules offer, typed by a script: each field of a
command's parameters alone set to 0, -1, the largest value its type holds, NaN where it takes a real
number, and a large count, on a small stage where the command has something to act on; the times a command
evaluates at (its time codes and their interval) are typed at the same values. The commands are
the modules' own (every function with a parameters class of its name), so that a new one is swept without
a list to keep; one with no stage here fails until it has one. Each value runs in a forked child under an
address-space and a processor-time limit (a wall-clock guard only against a hang); the sweep fails on a
crash, memory running out, an exception out of the command other than a refusal of the value's type, a
hang, or a point of a prim on its stages that is not finite; and, as the command-flag sweep of the Maya
commands, on NaN taken without a word, or on a refusal whose warnings do not name the parameter where the
same call succeeds at an ordinary value (0 or -1). The result codes name no parameter: the warnings the
command writes to standard error (USD's diagnostics) must."""
import math
import os
import resource
import select
import signal
import tempfile
import time
import unittest

import _MavoUsd
import _TrelixUsd
from pxr import Gf, Sdf, Usd
from test_braid_module import braid_stage
from test_groom_commands import build_input

ADDRESS_SPACE = 4 << 30
PROCESSOR_SECONDS = 40
WALL_SECONDS = 300
AT_ONCE = 6


def commands():
    """(module, name) of every command function: one whose parameters class is its name + "Params"."""
    found = []
    for module in (_MavoUsd, _TrelixUsd):
        for name in dir(module):
            if name.startswith("_") and not name.startswith("__") and hasattr(module, name + "Params") \
                    and callable(getattr(module, name)):
                found.append((module, name))
    return found


def numeric_fields(params):
    """The fields of a parameters object that hold a number (not a truth value), and their types."""
    fields = []
    for name in dir(params):
        if name.startswith("_"):
            continue
        value = getattr(params, name)
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            continue
        fields.append((name, type(value)))
    return fields


def values_of(kind):
    values = [("0", kind(0)), ("-1", kind(-1))]
    if kind is float:
        values += [("type max", 1.7976931348623157e308), ("NaN", float("nan")), ("large count", 1e6)]
    else:
        values += [("type max", 2147483647), ("large count", 1000000)]
    return values


def time_fields(params):
    """The fields that hold times as other than one number: the list of time codes to evaluate at and the
    interval they are clamped into."""
    return [name for name in ("timeCodes", "interval") if hasattr(params, name)]


def time_values(field):
    """The values a time field is typed at: one time code, or an interval of that one time, at each value
    of a real number (NaN is USD's default time code), and many times (every frame of a long range)."""
    values = []
    for label, t in values_of(float):
        if label == "large count":
            values.append((label, [float(i) for i in range(100000)] if field == "timeCodes"
                           else Gf.Interval(0.0, t)))
        else:
            values.append((label, [t] if field == "timeCodes" else Gf.Interval(t, t)))
    return values


def created_fur(stage):
    curves, mesh = build_input(stage)
    code, prim = _MavoUsd._Create(curves, mesh, _MavoUsd._CreateParams())
    if code != 0:
        raise RuntimeError("the fur node: " + _MavoUsd._CreateResultToString(code))
    return prim


def clump_guides(stage, fur):
    params = _MavoUsd._ComputeClumpsParams()
    params.detectClumps = True
    params.numClumps = 2
    params.buildClumpCurves = 1
    params.outPrimPath = Sdf.Path("/guides")
    code = _MavoUsd._ComputeClumps(fur, params)
    guides = stage.GetPrimAtPath("/guides")
    if code != 0 or not guides:
        raise RuntimeError("the guides: " + _MavoUsd._ComputeClumpsResultToString(code))
    return guides


def make_call(module, name):
    """The stage and the call of one command: (arguments, parameters, stages) where stages are the ones
    it reads and writes (and what must outlive the call), or None for a command this sweep has no stage
    for."""
    if module is _MavoUsd and name == "_Create":
        stage = Usd.Stage.CreateInMemory()
        return list(build_input(stage)), _MavoUsd._CreateParams(), (stage,)
    if module is _MavoUsd and name == "_Export":
        stage = Usd.Stage.CreateInMemory()
        return [created_fur(stage)], _MavoUsd._ExportParams(), (stage,)
    if module is _MavoUsd and name == "_ComputeClumps":
        stage = Usd.Stage.CreateInMemory()
        params = _MavoUsd._ComputeClumpsParams()
        params.detectClumps = True
        params.numClumps = 2
        params.buildClumpCurves = 1
        return [created_fur(stage)], params, (stage,)
    if module is _MavoUsd and name == "_AttachDeformer":
        stage = Usd.Stage.CreateInMemory()
        fur = created_fur(stage)
        return [fur, clump_guides(stage, fur)], _MavoUsd._AttachDeformerParams(), (stage,)
    if module is _TrelixUsd and name == "_Export":
        tmp, stage, prim = braid_stage()
        params = _TrelixUsd._ExportParams()
        params.stage = Usd.Stage.CreateInMemory()
        return [prim], params, (stage, params.stage, tmp)
    return None


def walk(prim):
    """The prims below prim, depth first."""
    for name in prim.GetAllChildrenNames():
        child = prim.GetChild(name)
        yield child
        yield from walk(child)


def non_finite_point(stages):
    """The first point of a prim on the stages that is not finite, at any of its time samples."""
    for stage in stages:
        if not isinstance(stage, Usd.Stage):
            continue
        for p in walk(stage.GetPrimAtPath(Sdf.Path("/"))):
            attr = p.GetAttribute("points")
            if not attr:
                continue
            for t in attr.GetTimeSamples() or [Usd.TimeCode.Default()]:
                for i, point in enumerate(attr.Get(t) or []):
                    if not all(math.isfinite(c) for c in point):
                        return "point %d of %s is not finite" % (i, p.GetPath())
    return ""


def run_value(module, name, field, value):
    """In the child: the command with one field set; its outcome as a line."""
    call = make_call(module, name)
    if call is None:
        return "FAIL\tno stage for this command in the sweep"
    arguments, params, stages = call
    try:
        setattr(params, field, value)
    except (TypeError, OverflowError, ValueError) as e:
        return "refused\tthe field: %s" % e
    with tempfile.TemporaryFile() as err:
        saved = os.dup(2)
        os.dup2(err.fileno(), 2)
        try:
            result = getattr(module, name)(*arguments, params)
        except MemoryError as e:
            return "FAIL\tmemory ran out: %r" % e
        except Exception as e:  # pylint: disable=broad-except
            return "FAIL\tan exception left the command: %r" % e
        finally:
            os.dup2(saved, 2)
            os.close(saved)
        err.seek(0)
        said = " ".join(err.read().decode(errors="replace").split())
    code = result[0] if isinstance(result, tuple) else result
    bad = non_finite_point(stages)
    if bad:
        return "FAIL\t" + bad
    if code == 0:
        return ("NaN taken" if isinstance(value, float) and math.isnan(value) else "ok") + "\tresult 0"
    return ("refused" if field in said else "unnamed") + "\tresult %r: %s" % (code, said)


def spawn(module, name, field, value):
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(read_end)
        try:
            resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))
            resource.setrlimit(resource.RLIMIT_CPU, (PROCESSOR_SECONDS, PROCESSOR_SECONDS + 5))
            line = run_value(module, name, field, value)
        except BaseException as e:  # pylint: disable=broad-except
            line = "FAIL\tthe child: %r" % e
        os.write(write_end, (line.replace("\n", " ") + "\n").encode())
        os._exit(0)
    os.close(write_end)
    return pid, read_end


def describe(status):
    if os.WIFSIGNALED(status):
        sig = os.WTERMSIG(status)
        if sig in (signal.SIGXCPU, signal.SIGKILL):
            return "the processor-time limit (%d s) ran out (signal %d)" % (PROCESSOR_SECONDS, sig)
        return "crash (signal %d, %s)" % (sig, signal.strsignal(sig))
    return "exit status %d" % os.WEXITSTATUS(status)


class CommandParamsSweep(unittest.TestCase):
    def test_every_numeric_parameter_of_every_command_holds_at_every_typed_value(self):
        cases = []
        found = commands()
        self.assertGreaterEqual(len(found), 5, "the modules' commands")
        for module, name in found:
            params = getattr(module, name + "Params")()
            for field, kind in numeric_fields(params):
                for label, value in values_of(kind):
                    cases.append((module, name, field, label, value))
            for field in time_fields(params):
                for label, value in time_values(field):
                    cases.append((module, name, field, label, value))
        self.assertGreater(len(cases), 40, "their numeric parameters")
        outcomes = {}
        pending = list(range(len(cases)))
        running = {}
        while pending or running:
            while pending and len(running) < AT_ONCE:
                k = pending.pop(0)
                module, name, field, _, value = cases[k]
                pid, fd = spawn(module, name, field, value)
                running[fd] = (k, pid, time.monotonic(), b"")
            ready, _, _ = select.select(list(running), [], [], 0.2)
            for fd in list(running):
                k, pid, since, text = running[fd]
                if fd in ready:
                    chunk = os.read(fd, 4096)
                    if chunk:
                        running[fd] = (k, pid, since, text + chunk)
                        continue
                    _, status = os.waitpid(pid, 0)
                    os.close(fd)
                    del running[fd]
                    line = text.decode(errors="replace").strip()
                    outcomes[k] = line if line else "FAIL\t" + describe(status)
                    if line and status != 0:
                        outcomes[k] = "FAIL\t" + describe(status)
                elif time.monotonic() - since > WALL_SECONDS:
                    os.kill(pid, signal.SIGKILL)
                    os.waitpid(pid, 0)
                    os.close(fd)
                    del running[fd]
                    outcomes[k] = "FAIL\ta hang: no result after %d s" % WALL_SECONDS
        failures = []
        table = []
        for k, (module, name, field, label, value) in enumerate(cases):
            outcome = outcomes.get(k, "FAIL\tno result")
            command = module.__name__ + "." + name
            result, _, detail = outcome.partition("\t")
            if result == "unnamed":
                # A refusal the warnings do not place is a fault where the call works at an ordinary
                # value; one that fails at those too is a call the sweep's stage does not serve.
                takes_one = any(outcomes.get(j, "").startswith("ok") for j, other in enumerate(cases)
                                if other[:3] == (module, name, field) and other[3] in ("0", "-1"))
                result = "FAIL" if takes_one else "refused (as at ordinary values)"
                detail = "a refusal that does not name the parameter: " + detail
            elif result == "NaN taken":
                result = "FAIL"
                detail = "NaN taken without a word: " + detail
            typed = "[%d times]" % len(value) if isinstance(value, list) and len(value) > 3 else repr(value)
            table.append("%s %s\t%s\t%s\t%s\t%s" % (command, field, label, typed, result, detail))
            if result.startswith("FAIL"):
                failures.append("%s %s = %s (%s): %s" % (command, field, typed, label, detail))
        print("\n".join(table))
        self.assertEqual(failures, [])


if __name__ == "__main__":
    unittest.main()
