#pragma once

#include "lib/app_error.h"

#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace vimlo {

// The outcome of a fallible operation: a value or the AppError that stopped it.
// Nothing is thrown across the command boundary; every failure travels as one of these.
template<typename T>
class [[nodiscard]] Result {
public:
    Result(T value)
        : m_storage(std::in_place_index<0>, std::move(value))
    {
    }
    Result(AppError error)
        : m_storage(std::in_place_index<1>, std::move(error))
    {
    }

    bool is_ok() const { return m_storage.index() == 0; }
    bool is_error() const { return m_storage.index() == 1; }
    explicit operator bool() const { return is_ok(); }

    T& value() &
    {
        assert(is_ok());
        return std::get<0>(m_storage);
    }
    T const& value() const&
    {
        assert(is_ok());
        return std::get<0>(m_storage);
    }
    T&& value() &&
    {
        assert(is_ok());
        return std::get<0>(std::move(m_storage));
    }
    T release_value() { return std::move(value()); }

    AppError const& error() const&
    {
        assert(is_error());
        return std::get<1>(m_storage);
    }
    AppError release_error() { return std::get<1>(std::move(m_storage)); }

private:
    std::variant<T, AppError> m_storage;
};

template<>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(AppError error)
        : m_error(std::move(error))
    {
    }

    bool is_ok() const { return !m_error.has_value(); }
    bool is_error() const { return m_error.has_value(); }
    explicit operator bool() const { return is_ok(); }

    void value() const { assert(is_ok()); }
    void release_value() { }

    AppError const& error() const&
    {
        assert(is_error());
        return *m_error;
    }
    AppError release_error() { return std::move(*m_error); }

private:
    std::optional<AppError> m_error;
};

} // namespace vimlo

// Evaluates a Result; on failure returns its AppError from the enclosing function,
// otherwise yields the value (GNU statement expression, as g++ and clang both accept).
#define VIMLO_TRY(expression)                                  \
    ({                                                         \
        auto _vimlo_result = (expression);                     \
        if (_vimlo_result.is_error())                          \
            return _vimlo_result.release_error();              \
        _vimlo_result.release_value();                         \
    })
