#pragma once

#include "core/engine_records.h"

#include <QByteArray>
#include <QList>

#include <optional>

// Reads a task list reply ({"list": [task, ...]}) straight from its bytes, without building a JSON
// document first. It takes only replies it can read exactly as the JSON path would; anything else
// (a syntax error, a field of the wrong type, a repeated field, deep nesting, unusual text) is
// answered with nullopt, and the caller reads the reply the general way, which gives the error.
std::optional<QList<TaskInfo>> scanTaskList(const QByteArray &body);
