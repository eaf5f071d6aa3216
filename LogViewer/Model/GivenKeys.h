#pragma once

// Keys a user gives for reading an enciphered file that no known key deciphers: a site's
// settings file (the INI the tools read keys from, as hvx-log-cat --keys), or the key's halves
// typed in.

#include "Logging/SegmentHeaders/KeyRing.h"

#include <QString>

#include <vector>

namespace HVX::LogViewer::Model {

struct GivenKeys {
    QString settingsFile; // not empty: the key of its [Logging] section, and the halves are unused
    QString keyA;         // 8 printable ASCII characters
    QString keyB;         // 8 printable ASCII characters
    QString chain;        // 16 hexadecimal digits, or empty for the built-in chaining block
    bool IsEmpty() const { return settingsFile.isEmpty() && keyA.isEmpty() && keyB.isEmpty() && chain.isEmpty(); }
};

// The key the given keys make, as the writers make it from the same settings. False, with
// error naming the file or the half and what is wrong with it, when the settings file cannot be
// read or sets no key, or a typed half is not in the settings' own form (a writer would have
// put the built-in value in its place, so such a half can be no key of a file).
bool MakeGivenKeys(const GivenKeys& given, std::vector<HVX::Logging::Sources::KeyCandidate>& out, QString& error);

} // namespace HVX::LogViewer::Model
