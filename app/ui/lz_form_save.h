#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

class QWidget;

// What a dialog form does at each step of its save (lzSaveForm).
struct LzFormSave
{
    // Why the form cannot be saved as it stands; empty when it can.
    std::function<QString()> check;
    // The form shows that it saves (true), or that it no longer does (false).
    std::function<void(bool saving)> busy;
    // Shows why the form was not saved: what the check answered, or the failed call's text.
    std::function<void(const QString &why)> fail;
    // The text of a failed call; the failure's own text unless given.
    std::function<QString(const std::exception &)> failureText = {};
};

// The save of a form shown in an LzDialog: checks the form, shows it busy, awaits call and closes the
// dialog with true; a failed call ends busy and shows its text. While the call runs the dialog is held,
// so that only the save closes it. call copies what it sends from the form before its first await and
// touches the form no more after it; it is kept until it ends. Once the form is gone (its dialog closed
// and deleted meanwhile), nothing of it is touched.
QCoro::Task<> lzSaveForm(QWidget *form, LzFormSave steps, std::function<QCoro::Task<>()> call);
