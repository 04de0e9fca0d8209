#pragma once

#include "core/club_api.h"
#include "core/club_records.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class LzBtn;
class LzInput;
class LzText;
class QComboBox;

// One post of the list: clickable, tinted while hovered.
class ClubPostRow : public QWidget
{
public:
    ClubPostRow(const ClubPost &p, bool last, std::function<void()> onTap);

protected:
    void enterEvent(QEnterEvent *) override { setHover(true); }
    void leaveEvent(QEvent *) override { setHover(false); }
    void paintEvent(QPaintEvent *) override;

private:
    void setHover(bool on);

    LzText *m_title;
    bool m_hover = false;
};

// The circular compose button.
class ClubComposeFab : public QWidget
{
public:
    ClubComposeFab(std::function<void()> onTap, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *) override;
};

// The form of the compose dialog; it sends the post itself and closes its dialog on success.
class ClubComposeForm : public QWidget
{
public:
    ClubComposeForm(ClubApi api, QWidget *toastContext);

    QCoro::Task<> submit();
    void setPosting(bool on);

    LzInput *title;
    LzInput *body;
    QComboBox *cat;
    LzBtn *send = nullptr;
    LzBtn *cancel = nullptr;
    bool posting = false;

private:
    ClubApi m_api;
    QPointer<QWidget> m_toastContext;
};
