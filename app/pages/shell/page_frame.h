#pragma once

#include "ui/confirm_dialog.h"
#include "ui/lz_form_save.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

class LzBtn;
class LzText;
class QHBoxLayout;
class QObject;
class QScrollArea;
class QWidget;

// The frame of an engine screen: the heading above the body, in a page frame that fills the height.
void framePage(QWidget *page, QWidget *head, QWidget *body);
// A borderless vertical scroll area over content, without a background of its own.
QScrollArea *pageScroll(QWidget *content);
// A screen over the platform store: from now on onChange runs on every store and engine-state
// notice while page lives, and after the first frame the store loads its stored period (not silent).
void followStore(QObject *page, std::function<void()> onChange);

// The text an engine screen shows for a failed call: the failure's own text.
QString failureText(const std::exception &e);

// Deleting an item of the platform store: asks confirm on page; on yes runs remove, reloads the
// store silently and says "已删除", or shows the failure as an error notice. Nothing is done for a
// page that is gone by then.
QCoro::Task<> removeThenReload(QWidget *page, ConfirmOptions confirm, std::function<QCoro::Task<>()> remove);

// The foot of a dialog form as it saves: the error line shows error (hidden while empty), cancel
// closes the dialog with false except while saving, save says "保存中" and spins while saving.
void showFormFoot(QWidget *form, LzText *errorLine, const QString &error, LzBtn *cancel, LzBtn *save,
                  const QString &saveLabel, bool saving);
// The save steps of a form with that foot (lzSaveForm; the form adds its check): busy sets saving, and
// clears error when the save starts; a failure sets error; then refresh shows them.
LzFormSave formFootSave(bool &saving, QString &error, std::function<void()> refresh);
// Takes a form's foot row out of it, for the action row of the dialog that shows the form: that row
// stays in view while the form scrolls. The buttons stay the form's until the dialog takes them.
QList<QWidget *> takeFormFoot(QHBoxLayout *&row, LzBtn *cancel, LzBtn *save);
