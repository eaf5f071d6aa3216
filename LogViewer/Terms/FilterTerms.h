#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace HVX::LogViewer::Terms {

// Filter terms joined by AND, OR and NOT, for instance `jam AND NOT feeder`. Words between
// operators make one phrase (`paper jam OR feeder` is "paper jam" or "feeder"); double
// quotes make a phrase of anything, operator words included (`"NOT ready"`); parentheses
// group. NOT binds tightest, then AND, then OR. The operators are only these words in
// capitals, so lower-case "and" is an ordinary word. A term stands for "the text holds it";
// what holding means (case, which lines) is the caller's. Immutable after Parse; safe to
// share between threads.
class FilterTerms {
public:
    // The expression of text, or none with a reason in error ("missing term after AND",
    // "unclosed quote", ...). An empty text is an error too: there is nothing to look for.
    static std::optional<FilterTerms> Parse(std::string_view text, std::string& error);

    // The phrases the expression tests, each once, in the order first written.
    const std::vector<std::string>& Terms() const { return m_Terms; }

    // The expression's value where holds(i) tells whether the text holds Terms()[i]; each
    // term is asked at most once per call.
    template <typename Holds>
    bool Matches(Holds holds) const
    {
        std::uint64_t asked = 0, held = 0;
        bool stack[kMaxDepth];
        std::size_t top = 0;
        for (const Step& step : m_Program) {
            switch (step.op) {
            case Op::Term: {
                const std::uint64_t bit = step.term < 64 ? std::uint64_t{1} << step.term : 0;
                bool value;
                if (bit != 0 && (asked & bit) != 0) {
                    value = (held & bit) != 0;
                } else {
                    value = holds(step.term);
                    asked |= bit;
                    if (value) held |= bit;
                }
                stack[top++] = value;
                break;
            }
            case Op::Not: stack[top - 1] = !stack[top - 1]; break;
            case Op::And:
                --top;
                stack[top - 1] = stack[top - 1] && stack[top];
                break;
            case Op::Or:
                --top;
                stack[top - 1] = stack[top - 1] || stack[top];
                break;
            }
        }
        return top == 1 && stack[0];
    }

    // The deepest nesting Parse accepts (the evaluation stack is fixed).
    static constexpr std::size_t kMaxDepth = 64;

private:
    enum class Op : std::uint8_t { Term,
                                   Not,
                                   And,
                                   Or };
    struct Step {
        Op op;
        std::size_t term = 0;
    };
    class Parser;

    std::vector<std::string> m_Terms;
    std::vector<Step> m_Program; // postfix
};

} // namespace HVX::LogViewer::Terms
