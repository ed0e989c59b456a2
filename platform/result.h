#pragma once
// Result<T>: a value or an Error.  Rules return it instead of throwing, so no
// exception crosses a slot or a window.

#include <QString>
#include <utility>
#include <variant>

namespace qb {

// One failure: a number and a description.  Database and file failures carry
// the numbers of DbErrc (platform/sql/db_error.h) so that the message helpers
// can classify them; the program's own failures use the private numbers below.
struct Error {
    int code = 0;
    QString text;

    // Private numbers of batch runs: a prepared data text, a set-up problem,
    // an account-right refusal, an unbalanced voucher.
    static constexpr int DataError = 10001;
    static constexpr int SetupError = 10002;
    static constexpr int AccountRightError = 10003;
    static constexpr int Unbalanced = 31100;

    static Error data(QString text) { return {DataError, std::move(text)}; }
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_v(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_v(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_v.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(m_v); }
    const T& value() const& { return std::get<0>(m_v); }
    T&& value() && { return std::get<0>(std::move(m_v)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // The value, or the fallback when this holds an error.
    T valueOr(T fallback) const { return ok() ? std::get<0>(m_v) : std::move(fallback); }

    const Error& error() const { return std::get<1>(m_v); }

private:
    std::variant<T, Error> m_v;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)), m_failed(true) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return m_error; }

private:
    Error m_error;
    bool m_failed = false;
};

}  // namespace qb
