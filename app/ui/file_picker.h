#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

// One file the user picked.
struct PickedFile
{
    QString path;
    QString name;
    qint64 size = 0;
};

// What the open-file dialog is asked for: single or multiple selection and one type filter.
struct FilePickRequest
{
    bool multiple = false;
    QString filterText; // as shown to the user
    QStringList patterns;

    static FilePickRequest videos();
    static FilePickRequest images(bool multiple);
};

// The system's open-file dialog. Answers the picked files in the order the dialog gives them, or
// nothing when cancelled. Tests put a function of their own in the dialog's place.
class FilePicker
{
public:
    using Hook = std::function<QCoro::Task<QList<PickedFile>>(FilePickRequest)>;

    static QCoro::Task<QList<PickedFile>> pick(QWidget *context, FilePickRequest request);
    // An empty hook brings the system dialog back.
    static void setForTest(Hook hook);
};
