#pragma once

// Awaiting engine calls in tests: a task that throws is caught inside a wrapper coroutine, so that
// QCoro::waitFor always returns.

#include "core/api.h"
#include "core/http_call.h"
#include "core/json_read.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

template<typename T>
struct Outcome
{
    std::optional<T> value;
    QString error; // the failure's text
    bool failed = false;
    bool typeFailure = false; // a RecordError
    bool transport = false;   // an HttpFailure
    bool timedOut = false;
    int status = 0;           // of an EngineError
};

template<>
struct Outcome<void>
{
    QString error;
    bool failed = false;
    bool typeFailure = false;
    bool transport = false;
    bool timedOut = false;
    int status = 0;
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
    } catch (const RecordError &e) {
        out.error = e.message();
        out.failed = out.typeFailure = true;
    } catch (const HttpFailure &e) {
        out.error = e.message();
        out.failed = out.transport = true;
        out.timedOut = e.timedOut();
    } catch (const EngineError &e) {
        out.error = e.message();
        out.failed = true;
        out.status = e.status();
    } catch (const std::exception &e) {
        out.error = QString::fromUtf8(e.what());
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
