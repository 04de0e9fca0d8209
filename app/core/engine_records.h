#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// What the local engine says about its world. Strict readers: a missing or null value takes its
// default, a value of the wrong type throws RecordError.

// One content platform the engine publishes to, with the limits that bound the publish editor.
struct PlatformInfo
{
    QString key;
    QString name;
    QString shortName; // "short" in the engine's JSON
    quint32 color = 0xFF666666;
    bool video = false;
    bool note = false;
    bool schedule = false;
    qint64 noteMax = 0; // most images per note, 0 = no limit given
    bool thumb = false;
    bool thumbDual = false;
    bool collection = false;
    QString category; // the name of the platform's category field, empty when it has none
    bool shortTitle = false;
    bool draft = false;
    bool tags = true;
    bool categoryRequired = false;
    QStringList categoryValues;
    bool originality = false;
    qint64 titleMin = 0;
    qint64 titleMax = 0;

    // The one-letter mark in platform rows.
    QString badge() const;

    static PlatformInfo fromJson(const QJsonObject &o);
    // The engine's colour text: the first "#" becomes "FF", the rest is read as a hexadecimal number whose
    // low 32 bits are the ARGB value.
    static quint32 parseColor(const QString &text);
};

// One platform account whose login state the engine holds.
struct AccountInfo
{
    QString platform{};
    QString account{};
    QString nickname{};
    QString loginAt{};
    QString group{};
    QString note{};
    bool valid = false;

    static AccountInfo fromJson(const QJsonObject &o);
};

// One publish, check or login task.
struct TaskInfo
{
    QString id;
    QString batchId;
    QString platform;
    QString account;
    QString kind;
    QString title;
    QString status;
    QString message;
    QString createdAt;

    bool running() const;
    bool operator==(const TaskInfo &) const = default;

    static TaskInfo fromJson(const QJsonObject &o);
};

// The eleven platforms that stand in for the engine's list while it cannot be reached.
const QList<PlatformInfo> &builtinPlatforms();
// The same in the engine's JSON form.
QList<QJsonObject> builtinPlatformObjects();
