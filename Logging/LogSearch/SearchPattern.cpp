/*
 * Compiles a pattern with PCRE2, which settles whether it is valid, and then picks the fastest way
 * to find candidates for it. A plain literal also gets a LiteralFinder, and Engine::Best tries for
 * a Hyperscan database. The prefilter is chosen last, from which of these exist.
 */
#include "Logging/LogSearch/SearchPattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "Logging/LogSearch/PatternSyntax.h"

namespace HVX::Logging::LogSearch {

std::unique_ptr<SearchPattern> SearchPattern::Compile(std::string_view pattern, bool ignoreCase, Engine engine,
                                                      std::string& error)
{
    std::unique_ptr<SearchPattern> compiled(new SearchPattern);
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    compiled->m_Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     ignoreCase ? PCRE2_CASELESS : 0, &errorCode, &errorOffset, nullptr);
    if (compiled->m_Code == nullptr) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(errorCode, message, sizeof message);
        error = "at offset " + std::to_string(errorOffset) + ": " + reinterpret_cast<const char*>(message);
        return nullptr;
    }
    pcre2_jit_compile(compiled->m_Code, PCRE2_JIT_COMPLETE); // falls back to the interpreter
    // An empty pattern has no special character either, but it has no byte to look for, so it is
    // treated as a regular expression.
    const bool literal = IsPlainLiteral(pattern) && !pattern.empty();
    // Built even when the scanner will find the candidates, because PatternMatcher confirms
    // literals with it.
    if (literal) compiled->m_Finder.emplace(pattern, ignoreCase);
    if (engine == Engine::Best) {
        if (!literal && DependsOnTextBounds(pattern)) {
            compiled->m_ScannerUnused = "the pattern depends on where the text starts or ends";
        } else {
            // A refusal here goes to m_ScannerUnused and not to error: the pattern is still valid,
            // and the search goes on without the scanner.
            compiled->m_Scanner = HyperscanDatabase::Compile(pattern, literal, ignoreCase, compiled->m_ScannerUnused);
        }
    }
    // With a scanner, disk full becomes ScannerLiteral and a.c ScannerRegex; ^a is never offered
    // to it and ends as None.
    if (compiled->m_Scanner) compiled->m_Prefilter = literal ? Prefilter::ScannerLiteral : Prefilter::ScannerRegex;
    else compiled->m_Prefilter = literal ? Prefilter::Literal : Prefilter::None;
    return compiled;
}

SearchPattern::~SearchPattern()
{
    pcre2_code_free(m_Code);
}

} // namespace HVX::Logging::LogSearch
