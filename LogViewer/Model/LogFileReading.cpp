#include "LogViewer/Model/LogFileReading.h"

#include "LogViewer/Model/SpooledBytes.h"

#include "LogViewer/FileIndex/FileLineIndex.h"

#include "Logging/LogFiles/EntryCursor.h"
#include "Logging/LogFiles/FileKind.h"
#include "Logging/LogFiles/RepeatedHourResolver.h"
#include "Logging/LogFiles/ZipMembers.h"
#include "Logging/SegmentHeaders/KeyRing.h"

#include <QDir>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace HVX::LogViewer::Model {
namespace {

using namespace HVX::Logging::LogFiles;
using namespace HVX::Logging::Sources;

using Keys = std::shared_ptr<const std::vector<KeyCandidate>>;

const Keys& KnownKeys()
{
    static const Keys keys = std::make_shared<const std::vector<KeyCandidate>>(DefaultKeyCandidates());
    return keys;
}

// A unit file's rows decipher with a key of keys whenever they are read: the keys live as
// long as the bytes do.
struct BytesAndKeys {
    std::shared_ptr<const void> bytes;
    Keys keys;
};

// Appends each line of lines (split at line feeds, a final feed ending the last) through add.
template <typename Add>
void ForEachLine(std::string_view lines, Add add)
{
    std::size_t from = 0;
    bool first = true;
    while (from < lines.size()) {
        std::size_t feed = lines.find('\n', from);
        if (feed == std::string_view::npos) feed = lines.size();
        add(from, feed - from, first);
        first = false;
        from = feed + 1;
    }
}

// The rows of one log held in bytes (owned by owner) of a known kind; false when nothing
// readable was in it, with the reason in error.
bool ReadLog(std::shared_ptr<const void> owner, std::span<const unsigned char> bytes, FileKind kind,
             const Keys& keys, bool keysGiven, const QString& name, const QString& errorName,
             FileLogs& out, QString& error)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    LogRows rows;
    ReadReport report;
    if (kind == FileKind::Plain) {
        rows.UseExternalBytes(std::move(owner), text);
        bool first = true;
        report = ForEachEntry(bytes, kind, name.toStdString(), {}, [&](const Entry& entry) {
            const auto start = static_cast<std::size_t>(entry.offset);
            if (first && start > 0) {
                // Lines before the first entry are shown as they are.
                ForEachLine(text.substr(0, start), [&](std::size_t offset, std::size_t length, bool) {
                    rows.AppendExternalLine(offset, length, 0, false);
                });
            }
            first = false;
            ForEachLine(entry.lines, [&](std::size_t offset, std::size_t length, bool firstLine) {
                rows.AppendExternalLine(start + offset, length, entry.timeStamp, !firstLine);
            });
        });
        if (first) {
            // No head anywhere: every line is shown as it is.
            ForEachLine(text, [&](std::size_t offset, std::size_t length, bool) {
                rows.AppendExternalLine(offset, length, 0, false);
            });
        }
    } else if (kind == FileKind::Units) {
        // The first line of each entry stays enciphered in the file's bytes and is deciphered
        // again when shown or searched, so the view holds little more than the rows; the
        // further lines of an entry are kept deciphered.
        rows.UseExternalBytes(std::make_shared<BytesAndKeys>(BytesAndKeys{std::move(owner), keys}), text);
        EntryCursor cursor(bytes, kind, name.toStdString(), *keys);
        const HVX::BlowFish::CBlowFish* cipher =
            cursor.ChosenKey() < keys->size() ? &(*keys)[cursor.ChosenKey()].cipher : nullptr;
        RepeatedHourResolver resolved(cursor); // the repeated hour's times told apart by order
        for (Entry entry; resolved.Next(entry);) {
            ForEachLine(entry.lines, [&](std::size_t offset, std::size_t length, bool firstLine) {
                if (firstLine && cipher != nullptr)
                    rows.AppendEncipheredLine(entry.offset, entry.lines.substr(offset, length), entry.timeStamp, *cipher);
                else
                    rows.AppendLine(entry.lines.substr(offset, length), entry.timeStamp, !firstLine);
            });
        }
        report = cursor.Report();
        if (report.ProbablyWrongKey()) {
            error = errorName + (keysGiven ? QStringLiteral(": neither the keys given nor the known keys decipher its entries")
                                           : QStringLiteral(": no known key deciphers its entries (File > Open with "
                                                            "Keys… reads it with the site's keys)"));
            return false;
        }
        if (report.badUnits > 0)
            out.problems << name + QStringLiteral(": %1 damaged entries skipped (the first at byte %2)")
                                       .arg(report.badUnits)
                                       .arg(report.firstBadOffset);
        if (report.framingLost)
            out.problems << name + QStringLiteral(": damaged at byte %1 (%2); the rest is not shown")
                                       .arg(report.framingOffset)
                                       .arg(QString::fromStdString(report.framingError));
    } else if (kind == FileKind::Collected) {
        // A collector's file: the lines are made from each message, so they are kept; the log
        // is named with its station, which All shows in its source column.
        EntryCursor cursor(bytes, kind, name.toStdString());
        std::string station;
        for (Entry entry; cursor.Next(entry);) {
            if (station.empty()) station = entry.station;
            ForEachLine(entry.lines, [&](std::size_t offset, std::size_t length, bool firstLine) {
                rows.AppendLine(entry.lines.substr(offset, length), entry.timeStamp, !firstLine);
            });
        }
        report = cursor.Report();
        if (report.foreignMessages > 0)
            out.problems << name + QStringLiteral(": %1 messages that are no entries skipped (the first at byte %2)")
                                       .arg(report.foreignMessages)
                                       .arg(report.firstForeignOffset);
        if (report.strayLines > 0)
            out.problems << name + QStringLiteral(": %1 lines that are no messages skipped (the first at byte %2)")
                                       .arg(report.strayLines)
                                       .arg(report.firstStrayOffset);
        if (report.gaps > 0)
            out.problems << name + QStringLiteral(": the station reported %1 entries lost before they could be forwarded")
                                       .arg(report.lostOnStation);
        rows.Shrink();
        out.logs.push_back(std::move(rows));
        while (out.stations.size() < out.names.size()) out.stations << QString();
        out.stations << QString::fromStdString(station);
        out.names << (station.empty() ? name : QString::fromStdString(station) + u' ' + name);
        return true;
    } else {
        error = errorName + QStringLiteral(": not a log (neither formatted lines, enciphered entries, a zip archive nor "
                                           "a collector's file of forwarded entries)");
        return false;
    }
    rows.Shrink();
    out.logs.push_back(std::move(rows));
    out.names << name;
    return true;
}

// A file of formatted lines is indexed in the background and its lines read when shown, so
// that it opens at once whatever its size and the view holds a few bytes a line. False with
// error empty when the file is of another kind.
bool ReadIndexedFile(QFile& file, const QString& path, const QString& name, FileLogs& out, QString& error)
{
    // Enough of the start to tell the kind as for the whole file.
    const QByteArray start = file.read(std::int64_t{1} << 20);
    if (file.error() != QFileDevice::NoError) {
        error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    file.seek(0);
    const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(start.constData()),
                                               static_cast<std::size_t>(start.size()));
    if (RecogniseKind(bytes) != FileKind::Plain) return false;
    auto index = std::make_shared<FileLineIndex>();
    std::string openError;
    if (!index->Open(QFile::encodeName(path).toStdString(), openError)) {
        error = QString::fromStdString(openError);
        return false;
    }
    // The first screen comes with the rows: a moment for the first block of a large file; a
    // small one is indexed whole by then anyway, and is shown whole at once.
    constexpr std::int64_t kSmallFile = std::int64_t{64} << 20;
    if (file.size() <= kSmallFile)
        index->WaitUntilCaughtUp();
    else
        index->WaitForLines(4096, std::chrono::milliseconds(300));
    LogRows rows;
    rows.UseIndexedFile(std::move(index));
    out.logs.push_back(std::move(rows));
    out.names << name;
    return true;
}

} // namespace

bool ReadLogFile(const QString& path, FileLogs& out, QString& error)
{
    return ReadLogFile(path, {}, out, error);
}

bool ReadLogFile(const QString& path, const std::vector<KeyCandidate>& given, FileLogs& out, QString& error)
{
    Keys keys = KnownKeys();
    const bool keysGiven = !given.empty();
    if (keysGiven) {
        auto withGiven = std::make_shared<std::vector<KeyCandidate>>(given);
        for (const KeyCandidate& known : *KnownKeys()) HVX::Logging::Sources::AddUnique(*withGiven, known);
        keys = std::move(withGiven);
    }
    const QString name = QFileInfo(path).fileName();
    // Only regular files are shown: opening a FIFO would wait for a writer that may never come,
    // with the window frozen; a device or socket has no end to read to.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        const char* what = S_ISFIFO(st.st_mode) ? "a FIFO" : S_ISDIR(st.st_mode) ? "a folder"
                                                         : S_ISSOCK(st.st_mode)  ? "a socket"
                                                                                 : "a device";
        error = path + QStringLiteral(": is ") + QString::fromLatin1(what) +
                QStringLiteral(", not a file (hvx-log-cat reads streams: hvx-log-cat FILE | less)");
        return false;
    }
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        error = path + QStringLiteral(": ") + file->errorString();
        return false;
    }
    if (file->size() == 0) {
        error = path + QStringLiteral(": the file is empty");
        return false;
    }
    if (ReadIndexedFile(*file, path, name, out, error)) return true;
    if (!error.isEmpty()) return false;
    // Mapped, so that a large dump costs no memory of the viewer's own; read when it cannot be.
    std::span<const unsigned char> bytes;
    std::shared_ptr<const void> owner;
    if (const uchar* mapped = file->map(0, file->size(), QFileDevice::MapPrivateOption)) {
        bytes = {mapped, static_cast<std::size_t>(file->size())};
        owner = file;
    } else {
        auto data = std::make_shared<QByteArray>(file->readAll());
        if (file->error() != QFileDevice::NoError) {
            error = path + QStringLiteral(": ") + file->errorString();
            return false;
        }
        bytes = {reinterpret_cast<const unsigned char*>(data->constData()), static_cast<std::size_t>(data->size())};
        owner = data;
    }

    const FileKind kind = RecogniseKind(bytes);
    if (kind != FileKind::Zip) return ReadLog(owner, bytes, kind, keys, keysGiven, name, path, out, error);

    const ZipMembers zip(bytes);
    if (!zip.IsOpen()) {
        error = path + QStringLiteral(": damaged zip archive: ") + QString::fromStdString(zip.Error());
        return false;
    }
    const std::size_t before = out.logs.size();
    // The main log first, then the remote and the utility log, whatever order zip found them
    // in; any other member after them, in the archive's order.
    struct Listed {
        int rank;
        std::uint64_t index;
        std::string name;
    };
    std::vector<Listed> order;
    for (std::uint64_t i = 0; i < zip.Count(); ++i) {
        ZipMembers::Member member = zip.Stat(i);
        if (ZipMembers::IsMarkerOrDirectory(member)) continue;
        const std::string_view base = std::string_view(member.name).substr(member.name.rfind('/') + 1);
        const int rank = base == "Tavrin.log" ? 0 : base == "TavrinRemote.log" ? 1
                                                : base == "Utility.log"        ? 2
                                                                               : 3;
        order.push_back({rank, i, std::move(member.name)});
    }
    std::stable_sort(order.begin(), order.end(), [](const Listed& a, const Listed& b) { return a.rank < b.rank; });
    const std::string spoolFolder = QDir::tempPath().toStdString();
    for (const Listed& listed : order) {
        const std::uint64_t i = listed.index;
        const QString memberName = name + QStringLiteral(": ") + QString::fromStdString(listed.name);
        // Decompressed into a temporary file and mapped, so that the view holds the member as
        // it holds a file opened from disk.
        auto data = std::make_shared<SpooledBytes>(spoolFolder);
        std::string readError;
        const bool read = zip.ReadInPieces(
            i, [&data](std::span<const unsigned char> piece, std::string& e) { return data->Append(piece, e); }, readError);
        if (!read || !data->Finish(readError)) {
            out.problems << memberName + QStringLiteral(": ") + QString::fromStdString(readError);
            continue;
        }
        const std::span<const unsigned char> memberBytes = data->Bytes();
        if (memberBytes.empty()) continue;
        QString memberError;
        if (!ReadLog(data, memberBytes, RecogniseKind(memberBytes), keys, keysGiven, memberName, memberName, out,
                     memberError))
            out.problems << memberError;
    }
    if (out.logs.size() == before) {
        error = path + QStringLiteral(": the archive holds no readable log") +
                (out.problems.isEmpty() ? QString() : QStringLiteral(" (") + out.problems.join(QStringLiteral("; ")) + u')');
        return false;
    }
    return true;
}

} // namespace HVX::LogViewer::Model
