#!/usr/bin/env python3
"""scripts/check-layers on small trees: each case writes a few files and expects the check's
verdict and, for a breach, a word of its report."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = sys.argv.pop(1) if len(sys.argv) > 1 else str(Path(__file__).resolve().parents[2] / "scripts/check-layers")

def targets(*rows):
    """The configure step's targets file: rows of (name, type, folder, links, sources)."""
    return "".join("\t".join([n, k, f, ";".join(l), ";".join(s)]) + "\n" for n, k, f, l, s in rows)


LIB = "STATIC_LIBRARY"
SOUND = [
    ("hvx_util", LIB, "Util", [], ["Util/A.cpp"]),
    ("hvx_blowfish", LIB, "BlowFish", ["hvx_util"], []),
    ("hvx_inifile", LIB, "IniFile", ["hvx_util"], []),
    ("hvx_logging_memorylogger", LIB, "Logging/MemoryLogger", ["hvx_util", "hvx_blowfish"], []),
    ("hvx_logging_segmentheaders", LIB, "Logging/SegmentHeaders",
     ["hvx_logging_memorylogger", "hvx_inifile"], ["Logging/SegmentHeaders/S.cpp"]),
    ("hvx_logviewer_app_resources_1", "OBJECT_LIBRARY", "LogViewer/App", [], []),
    ("hvx_tools_testing", "OBJECT_LIBRARY", "Tools/testing", ["hvx_logging_segmentheaders"], []),
    ("spoolex-test", "EXECUTABLE", "Tools/spoolex", ["hvx_tools_spoolex", "hvx_tools_testing"],
     ["Tools/spoolex/main.cpp"]),
    ("hvx_tools_spoolex", LIB, "Tools/spoolex", ["hvx_logging_segmentheaders"], []),
    ("hvx_core_umbrella", "INTERFACE_LIBRARY", "", ["hvx_logging_segmentheaders"], []),
    ("some_tests", "EXECUTABLE", "tests/some", ["hvx_core_umbrella"], ["Util/A.cpp"]),
    ("hvx_viewer_lupdate", "UTILITY", "LogViewer/App", [], ["LogViewer/Model/M.cpp"]),
]


def changed(name, **fields):
    """SOUND with one target's fields replaced (or a target added)."""
    rows = [r for r in SOUND if r[0] != name]
    old = next((r for r in SOUND if r[0] == name), (name, LIB, "", [], []))
    keys = ("name", "kind", "folder", "links", "sources")
    rows.append(tuple(fields.get(k, v) for k, v in zip(keys, old)))
    return targets(*rows)


NS = "namespace HVX::Util {\nvoid F();\n}\n"

# name, files (path: text), targets file or None, expected exit status, text the report names
CASES = [
    ("own and lower folders pass",
     {"Util/A.h": NS, "Util/A.cpp": '#include "Util/A.h"\n#include "A.h"\n#include <vector>\n' + NS,
      "Logging/SegmentHeaders/S.cpp": '#include "Util/A.h"\n#include "ui_Generated.h"\n'
                                      'namespace HVX::Logging::TavrinRemote { namespace { int x; } }\n'
                                      'namespace Ui { class Form; }\nnamespace fs = std::filesystem;\n'},
     targets(*SOUND), 0, ""),
    ("a folder above is refused",
     {"Logging/SegmentHeaders/S.h": "", "Util/A.cpp": '#include "Logging/SegmentHeaders/S.h"\n'},
     None, 1, "Util/A.cpp:1: includes Logging/SegmentHeaders/S.h (folder Logging/SegmentHeaders)"),
    ("a folder beside is refused",
     {"IniFile/I.h": "", "BlowFish/B.cpp": '\n#include "IniFile/I.h"\n'},
     None, 1, "BlowFish/B.cpp:2"),
    ("a program's header is refused below it",
     {"Tools/spoolex/Run.h": "", "Logging/MemoryLogger/M.cpp": '#  include "Tools/spoolex/Run.h"\n'},
     None, 1, "folder Tools/spoolex"),
    ("a folder in no layer is refused",
     {"Logging/Elsewhere/E.cpp": '#include <string>\n'},
     None, 1, "Logging/Elsewhere/E.cpp: its folder is in no layer"),
    ("another folder's namespace is refused",
     {"Util/A.cpp": '// namespace HVX::BlowFish {\nconst char* s = "namespace HVX::IniFile {";\n'
                    'namespace HVX {\nnamespace BlowFish {\nvoid F() {}\n}\n}\n'},
     None, 1, "Util/A.cpp:4: opens namespace HVX::BlowFish; Util's sources live in HVX::Util"),
    ("a namespace outside HVX is refused",
     {"Tools/spoolex/R.cpp": "namespace Spoolex {\nint Run();\n}\n"},
     None, 1, "Tools/spoolex/R.cpp:1: opens namespace Spoolex"),
    ("a class outside any namespace is refused",
     {"TavrinConsole/W.h": "class QLabel;\ntemplate <class T> T Twice(T t);\nenum class Mode { A };\n"
                           "class ZeraWindow : public QMainWindow {\n};\n"},
     None, 1, "TavrinConsole/W.h:4: defines class ZeraWindow outside any namespace"),
    ("declaring another folder's classes ahead passes",
     {"Logging/LogFiles/L.h": "namespace HVX::BlowFish {\nclass CBlowFish;\n}\n"
                              "namespace HVX::Logging {\ntemplate <class T> class SharedMemoryLogger;\n}\n"},
     None, 0, ""),
    ("a used folder the library does not link is refused",
     {"Util/A.cpp": ""},
     changed("hvx_logging_segmentheaders", links=["hvx_logging_memorylogger"]),
     1, "hvx_logging_segmentheaders (folder Logging/SegmentHeaders) uses IniFile but does not link hvx_inifile"),
    ("a folder reached through a linked folder counts as linked",
     {"Util/A.cpp": ""},
     changed("hvx_logging_memorylogger", links=["hvx_blowfish"]), 0, ""),
    ("a library off the pattern is refused",
     {"Util/A.cpp": ""},
     changed("spoolex_args", folder="Tools/spoolex", links=["hvx_logging_segmentheaders"]),
     1, "spoolex_args: a library of Tools/spoolex off the pattern; the folder's one library is "
        "hvx_tools_spoolex (HVX::Tools::Spoolex)"),
    ("a target compiling another folder's source is refused",
     {"Util/A.cpp": ""},
     changed("hvx_logging_memorylogger", sources=["Logging/RingFollower/R.cpp"]),
     1, "hvx_logging_memorylogger (folder Logging/MemoryLogger) compiles Logging/RingFollower/R.cpp"),
    ("linking the umbrella is refused",
     {"Util/A.cpp": ""},
     changed("hvx_tools_spoolex", links=["hvx_core_umbrella"]),
     1, "hvx_tools_spoolex (folder Tools/spoolex) links the umbrella hvx_core_umbrella"),
    ("linking a folder above is refused",
     {"Util/A.cpp": ""},
     changed("hvx_blowfish", links=["hvx_util", "hvx_logging_segmentheaders"]),
     1, "hvx_blowfish (folder BlowFish) links hvx_logging_segmentheaders of folder Logging/SegmentHeaders"),
    ("a library linking the test variants' objects is refused",
     {"Util/A.cpp": ""},
     changed("hvx_tools_spoolex", links=["hvx_logging_segmentheaders", "hvx_tools_testing"]),
     1, "hvx_tools_spoolex (folder Tools/spoolex) links hvx_tools_testing, which only programs' test"),
]


class CheckLayers(unittest.TestCase):
    def test_cases(self):
        for name, files, listed, status, reported in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                root = Path(tmp) / "tree"
                for path, text in files.items():
                    (root / path).parent.mkdir(parents=True, exist_ok=True)
                    (root / path).write_text(text)
                command = [sys.executable, CHECK, "--root", str(root)]
                if listed is not None:
                    (Path(tmp) / "targets.txt").write_text(listed)
                    command += ["--targets", str(Path(tmp) / "targets.txt")]
                run = subprocess.run(command, capture_output=True, text=True, timeout=60)
                self.assertEqual(run.returncode, status, run.stdout + run.stderr)
                self.assertIn(reported, run.stdout)


if __name__ == "__main__":
    unittest.main()
