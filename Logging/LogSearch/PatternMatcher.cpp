/*
 * Decides which entries of a block match, looking at as few as the pattern's prefilter allows.
 * FindEntries turns each candidate offset into an entry with EntryAround, and Confirm tests that
 * entry's text through MatchesText. The offset decided moves forward entry by entry, so none is
 * tested twice. An inverted search collects the matches aside and then emits the gaps between
 * them.
 */
#include "Logging/LogSearch/PatternMatcher.h"

// Must precede the include: it makes the generic PCRE2 names stand for the 8-bit functions and
// types.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <new>

namespace HVX::Logging::LogSearch {

namespace {

void Add(std::vector<EntrySpan>& out, EntrySpan span)
{
    if (span.begin == span.end) return;
    if (!out.empty() && out.back().end == span.begin) out.back().end = span.end;
    else out.push_back(span);
}

} // namespace

PatternMatcher::PatternMatcher(const SearchPattern& pattern) : m_Pattern(pattern)
{
    m_Match = pcre2_match_data_create_from_pattern(pattern.Code(), nullptr);
    if (m_Match == nullptr) throw std::bad_alloc();
    // SearchPattern chooses a scanner kind only when it has a scanner, so FindEntries finds this
    // set in those cases.
    if (pattern.Scanner() != nullptr) m_Scratch = std::make_unique<HyperscanScratch>(*pattern.Scanner());
}

PatternMatcher::~PatternMatcher()
{
    pcre2_match_data_free(m_Match);
}

bool PatternMatcher::MatchesText(std::string_view text)
{
    if (const LiteralFinder* finder = m_Pattern.Finder()) return finder->In(text);
    const int rc = pcre2_match(m_Pattern.Code(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, m_Match,
                               nullptr);
    return rc >= 0;
}

// A hit in the raw block may lie in an entry's head or run across two entries; only a match within
// the text counts.
bool PatternMatcher::Confirm(std::string_view block, EntrySpan entry)
{
    return MatchesText(EntryText(block, entry));
}

void PatternMatcher::FindEntries(std::string_view block, bool invert, std::vector<EntrySpan>& out, std::size_t base)
{
    std::vector<EntrySpan> matched;
    std::vector<EntrySpan>& into = invert ? matched : out;
    const std::size_t firstOut = into.size();
    std::size_t decided = 0; // every entry before this offset is decided
    const auto consider = [&](std::size_t at) {
        if (at < decided || at >= block.size()) return;
        const EntrySpan entry = EntryAround(block, at, decided);
        // Set even if the entry then fails: its whole text is tried, so further hits in it cannot
        // change the answer.
        decided = entry.end;
        if (Confirm(block, entry)) Add(into, {base + entry.begin, base + entry.end});
    };
    switch (m_Pattern.Kind()) {
    case Prefilter::ScannerLiteral:
    case Prefilter::ScannerRegex:
        // Every match's last byte lies in the entry it may belong to; matches in entries already
        // decided are passed over.
        m_Scratch->Scan(block, [&](std::size_t end) {
            if (end > decided) consider(end - 1);
            return true;
        });
        break;
    case Prefilter::Literal: {
        const LiteralFinder& finder = *m_Pattern.Finder();
        for (std::size_t at = finder.Find(block); at != std::string_view::npos; at = finder.Find(block, at)) {
            consider(at);
            at = std::max(at + 1, decided);
        }
        break;
    }
    // Each entry ends past the offset it was found from, so every turn moves decided forward.
    case Prefilter::None:
        while (decided < block.size()) consider(decided);
        break;
    }
    if (!invert) return;
    // The entries between the matched ones.
    std::size_t from = base;
    for (std::size_t i = firstOut; i < matched.size(); ++i) {
        Add(out, {from, matched[i].begin});
        from = matched[i].end;
    }
    // In a block of 100 with base 0 and matches {20, 40} and {70, 100}, the loop adds {0, 20} and
    // {40, 70}; the last span is {100, 100}, which Add drops.
    Add(out, {from, base + block.size()});
}

} // namespace HVX::Logging::LogSearch
