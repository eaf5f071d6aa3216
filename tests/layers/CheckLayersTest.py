#!/usr/bin/env python3
"""scripts/check-layers on small trees: each case writes a few files and expects the check's
verdict and, for a breach, a word of its report."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = sys.argv.pop(1) if len(sys.argv) > 1 else str(Path(__file__).resolve().parents[2] / "scripts/check-layers")

SOUND_LINKS = """hvx_util:
hvx_blowfish: hvx_util
hvx_inifile: hvx_util
hvx_logstore: hvx_util;hvx_blowfish
hvx_logsources: hvx_logstore;hvx_inifile
"""

# name, files (path: text), links file or None, expected exit status, text the report names
CASES = [
    ("own and lower layers pass",
     {"Util/A.h": "", "Util/A.cpp": '#include "Util/A.h"\n#include "A.h"\n#include <vector>\n',
      "Logging/SegmentHeaders/S.cpp": '#include "Util/A.h"\n#include "ui_Generated.h"\n'},
     SOUND_LINKS, 0, ""),
    ("a layer above is refused",
     {"Logging/SegmentHeaders/S.h": "", "Util/A.cpp": '#include "Logging/SegmentHeaders/S.h"\n'},
     None, 1, "Util/A.cpp:1: includes Logging/SegmentHeaders/S.h (layer LogSources)"),
    ("a layer beside is refused",
     {"IniFile/I.h": "", "BlowFish/B.cpp": '\n#include "IniFile/I.h"\n'},
     None, 1, "BlowFish/B.cpp:2"),
    ("a program's header is refused below it",
     {"Tools/spoolex/Run.h": "", "Logging/MemoryLogger/M.cpp": '#  include "Tools/spoolex/Run.h"\n'},
     None, 1, "layer Spoolex"),
    ("a folder in no layer is refused",
     {"Logging/Elsewhere/E.cpp": '#include <string>\n'},
     None, 1, "Logging/Elsewhere/E.cpp: its folder is in no layer"),
    ("a used layer the target does not link is refused",
     {"Util/A.cpp": ""},
     SOUND_LINKS.replace("hvx_logsources: hvx_logstore;hvx_inifile", "hvx_logsources: hvx_logstore"),
     1, "hvx_logsources (layer LogSources) uses IniFile but does not link hvx_inifile"),
    ("a layer reached through a linked layer counts as linked",
     {"Util/A.cpp": ""},
     SOUND_LINKS.replace("hvx_logsources: hvx_logstore;hvx_inifile", "hvx_logsources: hvx_logstore;hvx_inifile")
                .replace("hvx_logstore: hvx_util;hvx_blowfish", "hvx_logstore: hvx_blowfish"),
     0, ""),
]


class CheckLayers(unittest.TestCase):
    def test_cases(self):
        for name, files, links, status, reported in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                root = Path(tmp) / "tree"
                for path, text in files.items():
                    (root / path).parent.mkdir(parents=True, exist_ok=True)
                    (root / path).write_text(text)
                command = [sys.executable, CHECK, "--root", str(root)]
                if links is not None:
                    (Path(tmp) / "links.txt").write_text(links)
                    command += ["--links", str(Path(tmp) / "links.txt")]
                run = subprocess.run(command, capture_output=True, text=True, timeout=60)
                self.assertEqual(run.returncode, status, run.stdout + run.stderr)
                self.assertIn(reported, run.stdout)


if __name__ == "__main__":
    unittest.main()
