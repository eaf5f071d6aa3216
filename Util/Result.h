#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "Util/Failure.h"

namespace HVX::Util {

// Success, or the Failure that stopped it. Marked [[nodiscard]]: a caller that has nothing to
// do with a failure says so with static_cast<void> and a reason.
class [[nodiscard]] Status {
public:
    // Success.
    Status() = default;
    Status(Failure failure) : m_Failure(std::move(failure)) {} // implicit: "return Failure::OfSystem(...)"

    bool IsOk() const { return !m_Failure.has_value(); }
    explicit operator bool() const { return IsOk(); }
    // Only when !IsOk().
    const Failure& GetFailure() const
    {
        assert(m_Failure.has_value());
        return *m_Failure;
    }
    // The failure's Describe(), or empty on success.
    std::string Describe() const { return m_Failure ? m_Failure->Describe() : std::string(); }

private:
    std::optional<Failure> m_Failure;
};

// A value, or the Failure that kept it from being made (std::expected, which g++ 12 lacks,
// cut to what our layers use).
template <typename T>
class [[nodiscard]] Result {
    static_assert(!std::is_same_v<std::remove_cv_t<T>, Failure>, "a Result of a Failure could not tell which it holds");

public:
    Result(T value) : m_Held(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : m_Held(std::in_place_index<1>, std::move(failure)) {}

    bool HasValue() const { return m_Held.index() == 0; }
    explicit operator bool() const { return HasValue(); }

    // Only when HasValue().
    T& Value() &
    {
        assert(HasValue());
        return *std::get_if<0>(&m_Held);
    }
    const T& Value() const&
    {
        assert(HasValue());
        return *std::get_if<0>(&m_Held);
    }
    T&& Value() &&
    {
        assert(HasValue());
        return std::move(*std::get_if<0>(&m_Held));
    }
    T& operator*() & { return Value(); }
    const T& operator*() const& { return Value(); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }
    T ValueOr(T fallback) const& { return HasValue() ? Value() : std::move(fallback); }

    // Only when !HasValue().
    const Failure& GetFailure() const
    {
        assert(!HasValue());
        return *std::get_if<1>(&m_Held);
    }
    // Success or the failure, without the value.
    Status ToStatus() const { return HasValue() ? Status() : Status(GetFailure()); }

private:
    std::variant<T, Failure> m_Held;
};

} // namespace HVX::Util
