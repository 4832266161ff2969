# SPDX-License-Identifier: MIT
"""sc_dump run on files made for one run, as the tests of tools/ run it."""

import os
import subprocess
import tempfile


def run_on_files(command, files, *args, timeout=120):
    """Runs command with args, then the names of files, (name, bytes or None
    for no such file), in a folder of their own that is its working folder,
    without the simulated board's environment."""
    env = {k: v for k, v in os.environ.items() if k not in ("SIMBOARD_DIR", "LD_PRELOAD")}
    with tempfile.TemporaryDirectory() as tmp:
        for name, data in files:
            if data is not None:
                with open(os.path.join(tmp, name), "wb") as f:
                    f.write(data)
        return subprocess.run(list(command) + list(args) + [name for name, _ in files], cwd=tmp, env=env,
                              capture_output=True, timeout=timeout)
