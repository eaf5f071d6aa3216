#include "Util/OptionParser.h"

namespace HVX::Util {

namespace {

constexpr OptionSpec HelpSpec{'h', "help", false};
constexpr OptionSpec VersionSpec{'\0', "version", false};

// Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) on "literal" + std::string.
std::string Joined(std::string_view first, std::string_view second)
{
    std::string text;
    text.reserve(first.size() + second.size());
    return text.append(first).append(second);
}

class Parser {
public:
    Parser(std::span<const OptionSpec> specs, std::span<const std::string_view> args) : m_Specs(specs), m_Args(args) {}

    ParsedCommandLine Run()
    {
        bool optionsEnded = false;
        for (m_Index = 0; m_Index < m_Args.size() && m_Result.error.empty(); ++m_Index) {
            const std::string_view arg = m_Args[m_Index];
            if (optionsEnded || arg.size() < 2 || arg[0] != '-') m_Result.operands.push_back(arg);
            else if (arg == "--") optionsEnded = true;
            else if (arg[1] == '-') Long(arg);
            else Shorts(arg);
        }
        return std::move(m_Result);
    }

private:
    const OptionSpec* FindLong(std::string_view name) const
    {
        if (name == HelpSpec.longName) return &HelpSpec;
        if (name == VersionSpec.longName) return &VersionSpec;
        for (const OptionSpec& spec : m_Specs)
            if (spec.longName == name) return &spec;
        return nullptr;
    }

    const OptionSpec* FindShort(char name) const
    {
        if (name == HelpSpec.shortName) return &HelpSpec;
        for (const OptionSpec& spec : m_Specs)
            if (spec.shortName != '\0' && spec.shortName == name) return &spec;
        return nullptr;
    }

    void Long(std::string_view arg)
    {
        std::string_view written = arg;
        std::string_view value;
        const auto eq = arg.find('=');
        if (eq != std::string_view::npos) {
            written = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        const OptionSpec* spec = FindLong(written.substr(2));
        if (spec == nullptr) return Fail(Joined("unknown option ", written));
        if (!spec->takesValue) {
            if (eq != std::string_view::npos) return Fail(Joined(written, " takes no value"));
            return Add(*spec, written, {});
        }
        if (eq == std::string_view::npos && !NextArgument(value)) return Fail(Joined(written, " needs a value"));
        Add(*spec, written, value);
    }

    // "-abc" is -a -b -c; the first of them that takes a value takes the rest of the word,
    // or the next argument when the word ends there.
    void Shorts(std::string_view arg)
    {
        for (std::size_t at = 1; at < arg.size(); ++at) {
            const std::string name = Joined("-", arg.substr(at, 1));
            const OptionSpec* spec = FindShort(arg[at]);
            if (spec == nullptr) return Fail(Joined("unknown option ", name));
            if (!spec->takesValue) {
                Add(*spec, name, {});
                continue;
            }
            std::string_view value = arg.substr(at + 1);
            if (value.empty() && !NextArgument(value)) return Fail(Joined(name, " needs a value"));
            return Add(*spec, name, value);
        }
    }

    bool NextArgument(std::string_view& value)
    {
        if (m_Index + 1 >= m_Args.size()) return false;
        value = m_Args[++m_Index];
        return true;
    }

    void Add(const OptionSpec& spec, std::string_view written, std::string_view value)
    {
        if (&spec == &HelpSpec) m_Result.help = true;
        else if (&spec == &VersionSpec) m_Result.version = true;
        else m_Result.options.push_back({spec.longName, std::string(written), value});
    }

    void Fail(std::string message) { m_Result.error = std::move(message); }

    std::span<const OptionSpec> m_Specs;
    std::span<const std::string_view> m_Args;
    std::size_t m_Index = 0;
    ParsedCommandLine m_Result;
};

} // namespace

ParsedCommandLine ParseCommandLine(std::span<const OptionSpec> specs, std::span<const std::string_view> args)
{
    return Parser(specs, args).Run();
}

} // namespace HVX::Util
