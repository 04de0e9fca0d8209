#pragma once

#include <QObject>

#include <optional>
#include <utility>

// The notifying part of a value holder; listeners connect to changed() with themselves as context.
class ValueSignalBase : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();
};

// A process-wide value that is null or holds a T, and tells its listeners when it changes.
// Setting the value it already holds notifies nobody. Listeners run inside set().
template <typename T>
class ValueSignal : public ValueSignalBase
{
public:
    const std::optional<T> &value() const { return m_value; }
    bool isNull() const { return !m_value.has_value(); }

    void set(std::optional<T> value)
    {
        if (value == m_value)
            return;
        m_value = std::move(value);
        emit changed();
    }
    void clear() { set(std::nullopt); }

    // Reads the value and sets the signal back to null first, so that the same request can notify again.
    std::optional<T> take()
    {
        std::optional<T> v = std::move(m_value);
        m_value.reset();
        if (v)
            emit changed();
        return v;
    }

private:
    std::optional<T> m_value;
};
