#pragma once

// What a search pattern's text says about how it may be searched for (Perl-compatible syntax).

#include <string_view>

namespace HVX::Logging::LogSearch {

// No character of the pattern has a meaning of its own: it stands for itself, byte by byte.
bool IsPlainLiteral(std::string_view pattern);

// The pattern holds something whose meaning depends on where the entry's text starts or ends
// (^, \A, \G, \z, \Z, look-around, inline options or comments it is safer not to read): a
// search of the raw block would see the text amid its neighbours and could miss a match, so
// such a pattern is tried on every entry's text instead. Errs on the side of true.
bool DependsOnTextBounds(std::string_view pattern);

} // namespace HVX::Logging::LogSearch
