/*
 * Turns the program's arguments into either an answer to print or a list of files to open. Both
 * entry points, one for the time before Qt starts and one for after, bring the arguments to plain
 * bytes and share ReadBytes, so they follow the same rules. Print then writes an answer and gives
 * the exit status.
 */
#include "LogViewer/App/CommandLine.h"

#include "Util/OptionParser.h"

#include <QFile>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#ifndef HVX_VERSION
#define HVX_VERSION "unknown"
#endif

namespace HVX::LogViewer::App::CommandLine {

namespace {

constexpr std::string_view kName = "HVX-Log-Viewer";
// -v is the viewer's short form of --version, as it always was.
constexpr HVX::Util::OptionSpec kOptions[] = {{'v', "version", false}};

Outcome ReadBytes(const std::vector<std::string>& arguments)
{
    // The views borrow the text of arguments without copying it.
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    const HVX::Util::ParsedCommandLine parsed = HVX::Util::ParseCommandLine(kOptions, views);
    const bool version = parsed.version || !parsed.options.empty(); // -v is the only option listed
    const std::string usage = Usage().toStdString();
    Outcome outcome;
    outcome.answer = HVX::Util::AnswerBeforeRunning({kName, HVX_VERSION, usage}, parsed.error, parsed.help, version);
    // An answer ends the reading here, so files stays empty even when file names were given beside
    // the option.
    if (outcome.answer) return outcome;
    // Operands are file names, in the system's encoding of them.
    for (std::string_view file : parsed.operands)
        outcome.files << QFile::decodeName(QByteArray(file.data(), static_cast<qsizetype>(file.size())));
    return outcome;
}

} // namespace

QString Usage()
{
    return QStringLiteral(
        "Usage: HVX-Log-Viewer [OPTION]... [FILE]...\n"
        "Shows the HVX logs in a searchable table: the live main log by default, or the given\n"
        "files (plain log files, enciphered log files and exported zip archives).\n"
        "\n"
        "  -h, --help     show this help and exit\n"
        "  -v, --version  show the version and exit\n"
        "  --             the arguments that follow are files, even those starting with \"-\"\n"
        "\n"
        "Qt's own command-line options (a platform, a style) are taken as Qt takes them.\n");
}

Outcome Read(const QStringList& arguments)
{
    std::vector<std::string> bytes;
    bytes.reserve(static_cast<std::size_t>(arguments.size()));
    for (const QString& a : arguments) bytes.push_back(QFile::encodeName(a).toStdString());
    return ReadBytes(bytes);
}

std::optional<HVX::Util::EarlyAnswer> AnswerBeforeQt(int argc, char** argv)
{
    // Skips the program's name; with an argc of 0 there is none, and the range is empty.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    Outcome outcome = ReadBytes(arguments);
    if (outcome.answer && outcome.answer->status == HVX::Util::WrongCommandLineStatus) return std::nullopt;
    return std::move(outcome.answer);
}

int Print(const HVX::Util::EarlyAnswer& answer)
{
    std::fputs(answer.err.c_str(), stderr);
    std::fputs(answer.out.c_str(), stdout);
    // Buffered text may fail to be written only at the flush, so this is checked too. A status
    // that already tells of an error is kept.
    if (std::fflush(stdout) != 0 && answer.status == 0) return 1;
    return answer.status;
}

} // namespace HVX::LogViewer::App::CommandLine
