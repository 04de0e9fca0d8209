#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

// The outcome of a task that may throw: waitFor on a throwing task never returns, so the
// failure is caught inside and handed back as a value.
template<typename T>
struct Outcome
{
    std::optional<T> value;
    std::exception_ptr error;
    QString message; // what() of the failure, UTF-8

    bool failed() const { return bool(error); }
    template<typename E>
    bool failedWith() const
    {
        if (!error)
            return false;
        try {
            std::rethrow_exception(error);
        } catch (const E &) {
            return true;
        } catch (...) {
            return false;
        }
    }
};

struct Done
{
};

template<typename T>
auto awaitOutcome(QCoro::Task<T> task)
{
    using V = std::conditional_t<std::is_void_v<T>, Done, T>;
    Outcome<V> out;
    QCoro::waitFor([&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                out.value = Done{};
            } else {
                out.value = co_await std::move(task);
            }
        } catch (const std::exception &e) {
            out.error = std::current_exception();
            out.message = QString::fromUtf8(e.what());
        } catch (...) {
            out.error = std::current_exception();
        }
    }());
    return out;
}
