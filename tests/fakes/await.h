#pragma once

// Awaiting tasks that may throw: QCoro::waitFor on a throwing task never returns, so the failure is
// caught inside a wrapper coroutine and handed back as a value.

#include "core/api.h"
#include "core/http_call.h"
#include "start/core/json_read.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

// How a task failed, if it did.
struct TaskFailure
{
    QString error; // what() of the failure, UTF-8
    bool failed = false;
    bool typeFailure = false; // a RecordError
    bool transport = false;   // an HttpFailure
    bool timedOut = false;
    int status = 0;           // of an EngineError
    std::exception_ptr exception;

    template<typename E>
    bool failedWith() const
    {
        if (!exception)
            return false;
        try {
            std::rethrow_exception(exception);
        } catch (const E &) {
            return true;
        } catch (...) {
            return false;
        }
    }

    // The failure as an E, when it was one.
    template<typename E>
    std::optional<E> thrown() const
    {
        if (!exception)
            return std::nullopt;
        try {
            std::rethrow_exception(exception);
        } catch (const E &e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
};

template<typename T>
struct Outcome : TaskFailure
{
    std::optional<T> value;
};

template<>
struct Outcome<void> : TaskFailure
{
};

template<typename T>
QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task)
{
    Outcome<T> out;
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            out.value = co_await std::move(task);
    } catch (const std::exception &e) {
        out.exception = std::current_exception();
        out.error = QString::fromUtf8(e.what());
        out.failed = true;
        if (auto *f = dynamic_cast<const HttpFailure *>(&e)) {
            out.transport = true;
            out.timedOut = f->timedOut();
        } else if (auto *f = dynamic_cast<const EngineError *>(&e)) {
            out.status = f->status();
        } else {
            out.typeFailure = dynamic_cast<const RecordError *>(&e) != nullptr;
        }
    } catch (...) {
        out.exception = std::current_exception();
        out.failed = true;
    }
    co_return out;
}

// Runs the task to its end in a nested event loop.
template<typename T>
Outcome<T> outcome(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(capture(std::move(task)));
}
