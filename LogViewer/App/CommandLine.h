#pragma once

#include "Util/ToolShell.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace HVX::LogViewer::App {

// The viewer's command line: HVX-Log-Viewer [-h|--help] [-v|--version] [--] [FILE...], in the
// grammar every tool reads (Util/OptionParser.h), with Qt's own arguments (-platform, -style,
// …) taken out by the application object.
namespace CommandLine {

struct Outcome {
    // The viewer ends with this answer (help, version, a wrong command line) without a window.
    std::optional<HVX::Util::EarlyAnswer> answer;
    QStringList files; // to open, in the order given
};

// Reads arguments (without the program's name).
Outcome Read(const QStringList& arguments);

// Before the application object exists, so that --help and --version need no window system:
// the answer when the arguments alone settle it. Nothing when the viewer is to start, or when
// an option it does not know may be one of Qt's (read again once Qt has taken its own).
std::optional<HVX::Util::EarlyAnswer> AnswerBeforeQt(int argc, char** argv);

// Writes the answer to standard output and standard error; its status (1 when the output
// could not be written).
int Print(const HVX::Util::EarlyAnswer& answer);

// The text --help prints.
QString Usage();

} // namespace CommandLine
} // namespace HVX::LogViewer::App
