/*
 * Turns the text of a filter into a postfix program for Matches. Tokenize splits the text into
 * phrases, operators and parentheses and ends the list with an End token. The parser then descends
 * from Or through And to Unary, which goes back to Or inside parentheses, and each operator is
 * emitted after its operands. Parse returns the terms only when both stages succeed; otherwise
 * error holds the reason.
 */
#include "LogViewer/Terms/FilterTerms.h"

#include <algorithm>

namespace HVX::LogViewer::Terms {

namespace {

enum class Kind { Phrase,
                  And,
                  Or,
                  Not,
                  Open,
                  Close,
                  End };

struct Token {
    Kind kind;
    std::string text; // Phrase only
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsWordEnd(char c) { return IsBlank(c) || c == '(' || c == ')' || c == '"'; }

// Splits text into tokens; runs of plain words between operators become one phrase, taken
// from the text as written (inner blanks kept).
bool Tokenize(std::string_view text, std::vector<Token>& out, std::string& error)
{
    std::size_t i = 0;
    std::size_t phraseBegin = 0, phraseEnd = 0;
    bool inPhrase = false;
    // Ends the run of plain words, if one is open. It must run before another token is added, or
    // the phrase would land behind it.
    const auto closePhrase = [&] {
        if (inPhrase) out.push_back({Kind::Phrase, std::string(text.substr(phraseBegin, phraseEnd - phraseBegin))});
        inPhrase = false;
    };
    while (i < text.size()) {
        const char c = text[i];
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        if (c == '(' || c == ')') {
            closePhrase();
            out.push_back({c == '(' ? Kind::Open : Kind::Close, {}});
            ++i;
            continue;
        }
        if (c == '"') {
            closePhrase();
            const std::size_t end = text.find('"', i + 1);
            if (end == std::string_view::npos) {
                error = "unclosed quote";
                return false;
            }
            if (end == i + 1) {
                error = "empty quotes";
                return false;
            }
            // Quoted text becomes a phrase without being compared with the operator words, and it
            // stays apart from plain words next to it.
            out.push_back({Kind::Phrase, std::string(text.substr(i + 1, end - i - 1))});
            i = end + 1;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !IsWordEnd(text[end])) ++end;
        const std::string_view word = text.substr(i, end - i);
        const Kind op = word == "AND" ? Kind::And : word == "OR" ? Kind::Or
                                                : word == "NOT"  ? Kind::Not
                                                                 : Kind::Phrase;
        if (op != Kind::Phrase) {
            closePhrase();
            out.push_back({op, {}});
        } else {
            // Only the first word sets the start, while each word moves the end: `paper jam OR
            // feeder` gives 0 to 9, so the blank before OR is left out.
            if (!inPhrase) phraseBegin = i;
            inPhrase = true;
            phraseEnd = end;
        }
        i = end;
    }
    closePhrase();
    out.push_back({Kind::End, {}});
    return true;
}

} // namespace

class FilterTerms::Parser {
public:
    Parser(const std::vector<Token>& tokens, FilterTerms& out, std::string& error)
        : m_Tokens(tokens), m_Out(out), m_Error(error)
    {
    }

    bool Run()
    {
        if (m_Tokens.front().kind == Kind::End) return Fail("nothing to look for");
        if (!Or()) return false;
        // A successful Or stops at Close or End only, and a Close here has no opening parenthesis,
        // as in `jam) feeder`.
        if (Peek() == Kind::Close) return Fail("unmatched )");
        return true;
    }

private:
    // Stays in range because End is last and no method steps past it.
    Kind Peek() const { return m_Tokens[m_At].kind; }
    bool Fail(std::string reason)
    {
        if (m_Error.empty()) m_Error = std::move(reason);
        return false;
    }
    bool StartsUnary() const { return Peek() == Kind::Phrase || Peek() == Kind::Not || Peek() == Kind::Open; }

    // Follows the stack height Matches will need: a term pushes one value, And and Or replace two
    // by one, Not changes none. For `a OR (b AND c)` it rises to 3, then falls to 2 and 1.
    void Emit(Op op, std::size_t term = 0)
    {
        m_Out.m_Program.push_back({op, term});
        if (op == Op::Term) m_Height = m_Height + 1;
        if (op == Op::And || op == Op::Or) --m_Height;
        m_MaxHeight = std::max(m_MaxHeight, m_Height);
    }

    bool Or()
    {
        if (!And()) return false;
        while (Peek() == Kind::Or) {
            ++m_At;
            if (!StartsUnary()) return Fail("missing term after OR");
            if (!And()) return false;
            Emit(Op::Or);
        }
        return true;
    }

    bool And()
    {
        if (!Unary()) return false;
        // Operands side by side are joined as if AND stood between them: `jam NOT feeder` becomes
        // term 0, term 1, Not, And. Emitting after each operand groups chains from the left, which
        // keeps the height of a long flat chain at 2.
        for (;;) {
            if (Peek() == Kind::And) {
                ++m_At;
                if (!StartsUnary()) return Fail("missing term after AND");
            } else if (!StartsUnary()) {
                return true;
            }
            if (!Unary()) return false;
            Emit(Op::And);
        }
    }

    bool Unary()
    {
        if (Peek() == Kind::Not) {
            ++m_At;
            if (!StartsUnary()) return Fail("missing term after NOT");
            if (!Unary()) return false;
            Emit(Op::Not);
            return true;
        }
        if (Peek() == Kind::Phrase) {
            const std::string& text = m_Tokens[m_At++].text;
            auto& terms = m_Out.m_Terms;
            // A repeated phrase takes the index it already has, so `jam OR jam` stores one term
            // and refers to it twice.
            const auto found = std::find(terms.begin(), terms.end(), text);
            const std::size_t index = static_cast<std::size_t>(found - terms.begin());
            if (found == terms.end()) terms.push_back(text);
            Emit(Op::Term, index);
            // Matches has room for kMaxDepth values, so a program needing a 65th is refused.
            // Checking after a term is enough, as nothing else raises the height.
            if (m_MaxHeight > kMaxDepth) return Fail("nested too deeply");
            return true;
        }
        if (Peek() == Kind::Open) {
            // Counts the parentheses open now, since each one recurses. The height would not catch
            // them: `((jam))` needs only one value however many surround it.
            if (++m_Nesting > kMaxDepth) return Fail("nested too deeply");
            ++m_At;
            if (Peek() == Kind::Close) return Fail("empty ( )");
            if (!Or()) return false;
            if (Peek() != Kind::Close) return Fail("missing )");
            ++m_At;
            --m_Nesting;
            return true;
        }
        // After an operator the callers have already checked for an operand, so this point is
        // reached only at the start of the text or just after an opening parenthesis.
        if (Peek() == Kind::And) return Fail("missing term before AND");
        if (Peek() == Kind::Or) return Fail("missing term before OR");
        if (Peek() == Kind::Close) return Fail("unmatched )");
        return Fail("missing term");
    }

    const std::vector<Token>& m_Tokens;
    FilterTerms& m_Out;
    std::string& m_Error;
    std::size_t m_At = 0;
    std::size_t m_Height = 0;
    std::size_t m_MaxHeight = 0;
    std::size_t m_Nesting = 0;
};

std::optional<FilterTerms> FilterTerms::Parse(std::string_view text, std::string& error)
{
    error.clear();
    std::vector<Token> tokens;
    if (!Tokenize(text, tokens, error)) return std::nullopt;
    FilterTerms terms;
    Parser parser(tokens, terms, error);
    if (!parser.Run()) return std::nullopt;
    return terms;
}

} // namespace HVX::LogViewer::Terms
