#pragma once

#include "ui/lz_btn.h"
#include "ui/lz_dialog.h"
#include "ui/lz_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QString>
#include <QStringList>
#include <QTest>

// Finding widgets the way a user does: by what they show. Only what is on screen counts: a widget
// that was hidden, or sits inside a hidden one or a window not shown, is not found. A widget just
// put into a shown layout counts: the event loop shows it next.

// Whether w is on screen, or about to be.
inline bool shownToUser(const QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (w->isWindow())
            return w->isVisible();
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return false;
    }
    return false;
}

// The shown top-level dialogs with this accessible name (their title).
inline QList<QDialog *> visibleDialogs(const QString &name)
{
    QList<QDialog *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && d->accessibleName() == name)
            out << d;
    return out;
}

// The visible button inside root whose text is text, or nullptr.
inline QAbstractButton *visibleButton(QWidget *root, const QString &text)
{
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

// The kit dialog on screen, or nullptr.
inline LzDialog *openDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<LzDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// The kit button on screen inside root labelled label, or nullptr.
inline LzBtn *buttonLabelled(QWidget *root, const QString &label)
{
    for (LzBtn *b : root->findChildren<LzBtn *>())
        if (b->text() == label && shownToUser(b))
            return b;
    return nullptr;
}

// Any button on screen inside root labelled label (a kit button or a text button), or nullptr.
inline QAbstractButton *actionLabelled(QWidget *root, const QString &label)
{
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->text() == label && shownToUser(b))
            return b;
    return nullptr;
}

// The texts of the LzTexts on screen inside w.
inline QStringList textsIn(QWidget *w)
{
    QStringList out;
    for (LzText *t : w->findChildren<LzText *>())
        if (shownToUser(t))
            out << t->text();
    return out;
}

// The texts that painting w puts on screen, in the order they are drawn (a shortcut mark that the
// drawing hides is missing from them, as on screen).
inline QStringList paintedTexts(QWidget *w)
{
    class Recorder : public QPaintEngine
    {
    public:
        Recorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
        QStringList texts;
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &, const QTextItem &item) override { texts << item.text(); }
        Type type() const override { return QPaintEngine::User; }
    };
    class Device : public QPaintDevice
    {
    public:
        explicit Device(QSize size) : m_size(size) {}
        Recorder engine;
        QPaintEngine *paintEngine() const override { return const_cast<Recorder *>(&engine); }

    protected:
        int metric(PaintDeviceMetric m) const override
        {
            switch (m) {
            case PdmWidth: return m_size.width();
            case PdmHeight: return m_size.height();
            case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
            case PdmDepth: return 32;
            case PdmNumColors: return 0;
            default: return m_size.width();
            }
        }

    private:
        QSize m_size;
    };
    Device device(w->size());
    w->render(&device);
    return device.engine.texts;
}

// Sends a bare event (Enter, Leave, ...) to w, as the window system does when the pointer moves.
inline void sendBare(QWidget *w, QEvent::Type type)
{
    QEvent e(type);
    QCoreApplication::sendEvent(w, &e);
}

// A press of the left button at w's centre.
inline void click(QWidget *w)
{
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}
