/*
 * Makes key candidates from a settings file or, when none is named, from the typed halves and
 * chaining block, whose form is checked first. On failure out is left empty and error holds the
 * reason; on success error is not touched.
 */
#include "LogViewer/Model/GivenKeys.h"

#include <QCoreApplication>
#include <QFile>

namespace HVX::LogViewer::Model {

using namespace HVX::Logging::Sources;

bool MakeGivenKeys(const GivenKeys& given, std::vector<KeyCandidate>& out, QString& error)
{
    out.clear();
    if (!given.settingsFile.isEmpty()) {
        std::string why;
        out = KeyFromIniFile(QFile::encodeName(given.settingsFile).toStdString(), why);
        if (out.empty()) error = QString::fromLocal8Bit(why.c_str());
        return !out.empty();
    }
    const std::string a = given.keyA.toStdString();
    const std::string b = given.keyB.toStdString();
    // Only the chaining block is trimmed. The halves are checked as typed, so a stray blank beside
    // one counts as a character of it.
    const std::string chain = given.chain.trimmed().toStdString();
    if (!IsValidKeyText(a) || !IsValidKeyText(b)) {
        error = QCoreApplication::translate("HVX::LogViewer::Model::GivenKeys", "Key A and key B are 8 printable ASCII characters each.");
        return false;
    }
    if (!chain.empty() && !IsValidChainText(chain)) {
        error = QCoreApplication::translate("HVX::LogViewer::Model::GivenKeys",
                                            "The chaining block is 16 hexadecimal digits (or empty for the built-in one).");
        return false;
    }
    out.push_back(MakeKeyCandidate("the key typed in", a, b, chain));
    return true;
}

} // namespace HVX::LogViewer::Model
