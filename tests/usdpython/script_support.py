"""What the module test scripts share: the program that makes the same library calls from C++, the
tests' read-back check of written layers, what a call writes to standard error, and fresh
interpreters that run out of memory on purpose."""
import os
import subprocess
import sys
import tempfile


def author_commands(*args):
    """The output of the program that runs the same library calls from C++."""
    return subprocess.run([os.environ["MAVO_AUTHOR_COMMANDS"]] + list(args), capture_output=True, text=True,
                          check=True).stdout


def stderr_of(call):
    """What call() returns, and what it wrote to the process's standard error (USD's warnings)."""
    with tempfile.TemporaryFile() as err:
        saved = os.dup(2)
        os.dup2(err.fileno(), 2)
        try:
            result = call()
        finally:
            os.dup2(saved, 2)
            os.close(saved)
        err.seek(0)
        return result, err.read().decode()


def run_out_of_memory(test, script, args=(), largest=64 << 20):
    """Runs `script` in a fresh interpreter in which every C++ allocation larger than `largest` bytes
    fails, as in a process out of memory (the allocation-limit library preloaded ahead of anything
    else, the sanitizer runtime included), and returns its standard output. The script fails the
    test by exiting with a non-zero status."""
    env = dict(os.environ)
    preload = os.environ["MAVO_ALLOCATION_LIMIT_PRELOAD"]
    env["LD_PRELOAD"] = preload + (":" + env["LD_PRELOAD"] if env.get("LD_PRELOAD") else "")
    env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0").lstrip(":")
    env["MAVO_LARGEST_ALLOCATION"] = str(largest)
    result = subprocess.run([sys.executable, "-c", script] + list(args), env=env, capture_output=True, text=True,
                            cwd=os.path.dirname(os.path.abspath(__file__)))
    test.assertEqual(result.returncode, 0, result.stdout + result.stderr)
    return result.stdout


# Run in the limited interpreter before anything else: an allocation past the limit must fail there,
# or the script would go on to allocate for real.
LIMIT_IN_FORCE = """
import sys
from pxr import Usd, Sdf
_probe_stage = Usd.Stage.CreateInMemory()
_probe = _probe_stage.DefinePrim("/probe").CreateAttribute("values", Sdf.ValueTypeNames.DoubleArray)
try:
    _probe.Set([0.5] * (16 << 20))
except MemoryError:
    pass
else:
    sys.exit("the allocation limit is not in force")
"""


def usage_text(test, function):
    """A command function's docstring as USD shows it: two line breaks ahead of the binding's text,
    which is returned."""
    doc = function.__doc__
    test.assertIsInstance(doc, str)
    test.assertTrue(doc.startswith("\n\n") and not doc.startswith("\n\n\n"), repr(doc[:40]))
    return doc[2:]


def read_back(test, written, reported=None, before=()):
    """The tests' read-back check (mavotest/ReadBack.h) of what a layer or a stage holds, over the
    build's USD (the real one in the real-SDK step): it is written to a file (a stage flattened) and
    read back as a stage, and every curves, mesh, points and instancer prim is checked at each of its
    times; a fault fails the test. Given `reported`, the prims (or paths) a command returned or says it
    wrote, the test fails as well when one of them is not in the file, or when the file holds such a
    prim that the command did not report and that is new since `before` (the paths a read-back before
    the command gave) or lies at or below a reported one. Returns the paths of the prims read, in the
    order read, and the number of samples checked."""
    env = dict(os.environ)
    # The real-SDK step runs the interpreter without the loader path the real Alembic needs.
    if "MAVO_READ_BACK_LIBRARY_PATH" in env:
        env["LD_LIBRARY_PATH"] = env["MAVO_READ_BACK_LIBRARY_PATH"]
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "written.usda")
        written.Export(path)
        result = subprocess.run([os.environ["MAVO_READ_BACK"], "--usd", path], capture_output=True, text=True, env=env)
    test.assertEqual(result.returncode, 0, "the read-back check: " + result.stdout + result.stderr)
    lines = result.stdout.splitlines()
    count, samples = (int(n) for n in lines[0].split()[:2])
    prims = lines[1:]
    test.assertEqual(len(prims), count, "the read-back check names every prim it counts: " + result.stdout)
    if reported is not None:
        said = [str(p.GetPath()) if hasattr(p, "GetPath") else str(p) for p in reported]
        test.assertEqual([p for p in said if p not in prims], [], "reported by the command, not in the file")
        below = lambda prim: any(prim == p or prim.startswith(p + "/") for p in said)
        test.assertEqual([p for p in prims if p not in said and (p not in before or below(p))], [],
                         "in the file, not reported by the command")
    return prims, samples


def read_back_command(test, stage, call, reported):
    """call(), a command that writes into `stage`, and what it wrote read back (read_back): the prims
    `reported(result)` gives are in the stage, and no other prim is new there or below one of them.
    `reported` gives None where the command failed, which leaves nothing to read. Returns call()'s
    result."""
    before = read_back(test, stage)[0]
    result = call()
    said = reported(result)
    if said is not None:
        read_back(test, stage, said, before)
    return result
