#pragma once

// A search pattern compiled once and shared by the threads that search with it (read only).
// Its meaning is always the Perl-compatible regular expression's, matched against an entry's
// text (bytes, not characters; -i folds ASCII letters): a pattern with no special character is
// a literal and is found as one. How candidates are found in raw blocks before that is decided
// here: the vectorised scanner library where the processor has it, else a memchr-based literal
// finder, else none (every entry's text is matched).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Logging/LogSearch/HyperscanDatabase.h"
#include "Logging/LogSearch/LiteralFinder.h"

struct pcre2_real_code_8;

namespace HVX::Logging::LogSearch {

enum class Engine {
    Best,     // the vectorised scanner when the processor has it
    Portable, // never the vectorised scanner (also what a processor without it gets)
};

enum class Prefilter {
    ScannerLiteral, // the vectorised scanner finds the literal
    ScannerRegex,   // the vectorised scanner finds a superset of the matches; each is confirmed
    Literal,        // the memchr-based finder finds the literal
    None,           // every entry's text is matched
};

class SearchPattern {
public:
    // Null, with error set ("at offset N: reason"), when the pattern does not compile.
    static std::unique_ptr<SearchPattern> Compile(std::string_view pattern, bool ignoreCase, Engine engine,
                                                  std::string& error);
    ~SearchPattern();
    SearchPattern(const SearchPattern&) = delete;
    SearchPattern& operator=(const SearchPattern&) = delete;

    Prefilter Kind() const { return m_Prefilter; }
    bool IsLiteral() const { return m_Finder.has_value(); }
    // Why the vectorised scanner is not used (empty when it is, or when it was not asked for).
    const std::string& ScannerUnused() const { return m_ScannerUnused; }

    const pcre2_real_code_8* Code() const { return m_Code; }
    const LiteralFinder* Finder() const { return m_Finder ? &*m_Finder : nullptr; }
    const HyperscanDatabase* Scanner() const { return m_Scanner.get(); }

private:
    SearchPattern() = default;

    Prefilter m_Prefilter = Prefilter::None;
    pcre2_real_code_8* m_Code = nullptr;
    std::optional<LiteralFinder> m_Finder;
    std::unique_ptr<HyperscanDatabase> m_Scanner;
    std::string m_ScannerUnused;
};

} // namespace HVX::Logging::LogSearch
