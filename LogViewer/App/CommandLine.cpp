/*
 * Interprets the arguments in two passes: AnswerInformational looks through the raw argv for help
 * or version, and FilesToOpen sorts a Qt argument list into files or rejects an unknown option.
 * Both stop recognising options at "--".
 */
#include "LogViewer/App/CommandLine.h"

#include <cstdio>
#include <cstring>

#ifndef HVX_VERSION
#define HVX_VERSION "unknown"
#endif

namespace HVX::LogViewer::CommandLine {

QString Usage()
{
    return QStringLiteral(
        "Usage: HVX-Log-Viewer [OPTION]... [FILE]...\n"
        "Shows the HVX logs in a searchable table: the live main log by default, or the given\n"
        "files (plain log files, enciphered log files and exported zip archives).\n"
        "\n"
        "  -h, --help     show this help and exit\n"
        "  -v, --version  show the version and exit\n"
        "  --             the arguments that follow are files, even those starting with \"-\"\n");
}

std::optional<int> AnswerInformational(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Whatever follows "--" is a file name, so "-- --help" does not print the help.
        if (std::strcmp(a, "--") == 0) break;
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::fputs(Usage().toLocal8Bit().constData(), stdout);
            // Flushing here lets a failed write to standard output show in the exit status.
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (std::strcmp(a, "--version") == 0 || std::strcmp(a, "-v") == 0) {
            std::printf("HVX-Log-Viewer %s\n", HVX_VERSION);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    return std::nullopt;
}

std::optional<QStringList> FilesToOpen(const QStringList& arguments)
{
    QStringList files;
    bool optionsEnd = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // The first "--" is dropped; a second one is taken as a file name.
        if (!optionsEnd && a == QStringLiteral("--")) {
            optionsEnd = true;
            continue;
        }
        // A lone "-" is passed on as a file name, not refused as an option.
        if (!optionsEnd && a.startsWith(u'-') && a != QStringLiteral("-")) {
            std::fprintf(stderr, "HVX-Log-Viewer: unknown option %s\nTry 'HVX-Log-Viewer --help'.\n",
                         a.toLocal8Bit().constData());
            return std::nullopt;
        }
        files << a;
    }
    return files;
}

} // namespace HVX::LogViewer::CommandLine
