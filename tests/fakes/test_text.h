#pragma once

#include "ui/lz_convert.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// Small helpers the suites share.

using LzConvert::u8;

// A JSON object written as text.
inline QJsonObject obj(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// A file's bytes; empty when it cannot be read.
inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
