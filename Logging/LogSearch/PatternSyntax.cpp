#include "Logging/LogSearch/PatternSyntax.h"

namespace HVX::Logging::LogSearch {

bool IsPlainLiteral(std::string_view pattern)
{
    for (const char c : pattern) {
        switch (c) {
        case '\\':
        case '^':
        case '$':
        case '.':
        case '|':
        case '?':
        case '*':
        case '+':
        case '(':
        case ')':
        case '[':
        case ']':
        case '{':
        case '}':
            return false;
        default:
            break;
        }
    }
    return true;
}

bool DependsOnTextBounds(std::string_view p)
{
    bool inClass = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '\\') {
            if (i + 1 >= p.size()) return true;
            const char e = p[++i];
            if (e == 'Q') return true; // quoted runs: not worth reading through
            if (!inClass && (e == 'A' || e == 'G' || e == 'z' || e == 'Z' || e == 'K')) return true;
            continue;
        }
        if (inClass) {
            if (c == ']') inClass = false;
            continue;
        }
        if (c == '[') {
            inClass = true;
            // "]" right after "[" or "[^" is a member, and "[:name:]" a named class.
            if (i + 1 < p.size() && p[i + 1] == '^') ++i;
            if (i + 1 < p.size() && p[i + 1] == ']') ++i;
            continue;
        }
        if (c == '^') return true;
        // Groups other than plain and non-capturing ones: look-around, options (which may turn
        // on multi-line or extended mode), conditions, verbs, recursion.
        if (c == '(' && i + 1 < p.size() && (p[i + 1] == '?' || p[i + 1] == '*')) {
            if (p[i + 1] == '?' && i + 2 < p.size() && p[i + 2] == ':') continue;
            if (p[i + 1] == '?' && i + 2 < p.size() && (p[i + 2] == '<' || p[i + 2] == 'P' || p[i + 2] == '\'')) {
                // Named groups are harmless; look-behind is not.
                if (p[i + 2] == '<' && i + 3 < p.size() && (p[i + 3] == '=' || p[i + 3] == '!')) return true;
                if (p[i + 2] == 'P' && i + 3 < p.size() && p[i + 3] != '<') return true;
                continue;
            }
            return true;
        }
    }
    return inClass; // an unclosed class: the compiler will say so, the search need not guess
}

} // namespace HVX::Logging::LogSearch
