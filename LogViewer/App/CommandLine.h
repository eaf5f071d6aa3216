#pragma once

#include <QStringList>

#include <optional>

namespace HVX::LogViewer {

// The viewer's command line: HVX-Log-Viewer [--help] [--version] [FILE...].
namespace CommandLine {

// Answers --help and --version (and -h, -v) before any window system is needed, printing to
// standard output: the exit status to end with, or nothing when the viewer is to start.
std::optional<int> AnswerInformational(int argc, char** argv);

// The files to open from the arguments the application left (its own options taken out):
// nothing, with a message on standard error, for an unknown option.
std::optional<QStringList> FilesToOpen(const QStringList& arguments);

// The text --help prints.
QString Usage();

} // namespace CommandLine
} // namespace HVX::LogViewer
