#pragma once

#include "core/update_checker.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

class LzBtn;
class LzText;
class QVBoxLayout;

// The body of the update dialog: the release, its notes, the running download and the two buttons.
// It shows the process-wide installer's attempt, so that a dialog opened later sees a running one.
class UpdatePanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 440;

    explicit UpdatePanel(UpdateInfo info, QWidget *parent = nullptr);

    const UpdateInfo &info() const { return m_info; }
    bool busy() const;
    std::optional<double> progress() const;
    QString stage() const;
    QString error() const { return m_error; }
    LzBtn *laterButton() const { return m_later; }
    LzBtn *mainButton() const { return m_main; }
    // The bar's shown fraction, none when indeterminate; the bar and the error box.
    QWidget *progressBar() const { return m_bar; }
    LzText *errorLabel() const { return m_errorText; }

    static QString headLine(const UpdateInfo &info);

private:
    void sync();
    void oneClick();
    void later();
    void toDownloadPage();

    UpdateInfo m_info;
    QString m_error;
    bool m_failedHere = false;
    QWidget *m_busyBox;
    QWidget *m_bar;
    LzText *m_stage;
    QWidget *m_errorBox;
    LzText *m_errorText;
    LzText *m_note;
    LzBtn *m_later;
    LzBtn *m_main;
};

// Opens the update dialog for a release; returns when it is closed (a running download goes on).
QCoro::Task<> showUpdateDialog(QWidget *context, UpdateInfo info);
