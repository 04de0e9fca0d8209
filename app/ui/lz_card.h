#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>
#include <functional>

class LzPress;
class LzShadowEffect;
class QVariantAnimation;
class QVBoxLayout;

struct LzCardOptions
{
    QMargins padding{14, 14, 14, 14};
    std::function<void()> onTap{}; // with it the card lifts and outlines itself while hovered
    bool flat = false;
    QColor color{};  // fill, white when invalid
    QColor border{}; // outline, Card outline when invalid
    qreal radius = 14;
};

// A white rounded box with a 1 px outline and the resting card shadow. Content goes in body().
class LzCard : public QWidget
{
    Q_OBJECT
public:
    explicit LzCard(QWidget *child = nullptr, LzCardOptions options = {}, QWidget *parent = nullptr);
    ~LzCard() override;

    QVBoxLayout *body() const { return m_body; }
    bool isHovered() const { return m_hovered; }
    bool tappable() const { return bool(m_opt.onTap); }
    // The outline colour now drawn.
    QColor outlineColor() const;
    // How far the card is drawn above its place (0 at rest, 2 hovered once the animation ends).
    qreal lift() const;
    LzShadowEffect *shadow() const { return m_shadow; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void setHovered(bool hovered);
    void applyHover(qreal t);

    LzCardOptions m_opt;
    QVBoxLayout *m_body;
    LzShadowEffect *m_shadow = nullptr;
    QVariantAnimation *m_hoverAnim = nullptr;
    LzPress *m_press = nullptr; // only with an action
    bool m_hovered = false;
};
