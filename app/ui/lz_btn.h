#pragma once

#include <QAbstractButton>
#include <QColor>
#include <functional>

class LzPress;
class LzRipple;
class LzShadowEffect;
class LzSpinner;
class QVariantAnimation;

// The looks of a button, in index order.
enum class LzBtnKind { primary, plain, ghost, danger, soft };
// "LzBtnKind.primary", ...
QString toString(LzBtnKind kind);

struct LzBtnOptions
{
    QString icon{}; // Material icon name, empty for none
    LzBtnKind kind = LzBtnKind::primary;
    bool small = false;
    bool tiny = false; // wins over small
    bool loading = false;
    bool block = false; // stretch to the available width
    QColor fill{};      // a solid fill with white text in place of the kind's look (confirmations)
    QColor offFill{};   // without an action: this flat fill with white content, undimmed and without shadow
};

// The kit's button: enabled when it has an action. While loading it stays enabled, so that it keeps
// the focus, but looks and acts as a disabled one: dimmed, the arrow pointer, presses refused. Its
// label is text().
class LzBtn : public QAbstractButton
{
    Q_OBJECT
public:
    LzBtn(const QString &label, std::function<void()> onPressed, LzBtnOptions options = {},
          QWidget *parent = nullptr);

    struct Metrics
    {
        int height;
        int inset;
        qreal labelSize;
        qreal radius;
        qreal iconSize;
        qreal spinnerSize;
    };
    static Metrics metricsFor(bool small, bool tiny);
    // Text and icon colour of a kind, before dimming.
    static QColor foreground(LzBtnKind kind);

    const LzBtnOptions &options() const { return m_opt; }
    const Metrics &metrics() const { return m_metrics; }
    LzBtnKind kind() const { return m_opt.kind; }
    bool isLoading() const { return m_opt.loading; }
    // Takes presses: enabled and not loading.
    bool active() const;
    bool spinnerShown() const;
    // Drawn with offFill: it has one and no action.
    bool offLook() const;

    void setLoading(bool loading);
    void setOnPressed(std::function<void()> onPressed);
    void setIcon(const QString &icon);
    void setKind(LzBtnKind kind);
    // Spinner colour for this kind.
    QColor spinnerColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void refreshState();
    QFont labelFont() const;
    // The icon, or the spinner while loading, and the label.
    qreal contentWidth(qreal textWidth, bool loading) const;

    LzBtnOptions m_opt;
    Metrics m_metrics;
    LzPress *m_press;
    LzRipple *m_ripple;
    LzSpinner *m_spinner;
    LzShadowEffect *m_shadow = nullptr;
    mutable QString m_hintLabel;
    mutable QSize m_hint;
};
